#include "FileFailure.h"

// The what_ text is built from the members, since the parameters have been moved from. This relies
// on what_ being declared after them.
FileFailure::FileFailure(FailureCode code, FileRole role, QString path, QString reason)
    : code_(code), role_(role), path_(std::move(path)), reason_(std::move(reason)),
      what_(QStringLiteral("%1: %2 (code %3)")
                .arg(path_, reason_, QString::number(static_cast<int>(code_)))
                .toLocal8Bit())
{
}

FileFailure FileFailure::missing(FileRole role, QString path)
{
    return {FailureCode::FileNotFound, role, std::move(path),
            QStringLiteral("the file does not exist")};
}

FileFailure FileFailure::missingBehindLink(FileRole role, QString path, const QString& link)
{
    FileFailure failure(FailureCode::FileNotFound, role, std::move(path),
                        QStringLiteral("%1 is a link to nothing").arg(Quoted(link)));
    failure.behindLink_ = true;
    return failure;
}

namespace
{

// The escape `c` is shown as, or "" for a character shown as it is.
QString escapeOf(QChar c)
{
    const char16_t u = c.unicode();
    if (u == u'\r')
        return QStringLiteral("\\r");
    if (u == u'\n')
        return QStringLiteral("\\n");
    if (u < 0x20 || (u >= 0x7F && u <= 0x9F))
        return QStringLiteral("\\x") + QString::number(u, 16).toUpper().rightJustified(2, u'0');
    // The line and paragraph separators, the marks, embeddings, overrides and isolates that
    // reorder the text around them, and the invisible characters that make two names that look
    // alike differ: zero width space and joiners, and the byte-order mark.
    if (u == 0x2028 || u == 0x2029 || (u >= 0x200B && u <= 0x200F) ||
        (u >= 0x202A && u <= 0x202E) || (u >= 0x2066 && u <= 0x2069) || u == 0x061C || u == 0xFEFF)
        return QStringLiteral("\\u") + QString::number(u, 16).toUpper().rightJustified(4, u'0');
    return {};
}

QString escaped(const QString& text, bool backslashes)
{
    QString shown;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        // Only a backslash before r, n, x or u could pass for an escape: "a\new" becomes
        // "a\x5Cnew", while "a\b" and a final backslash stay.
        if (backslashes && c == u'\\' && i + 1 < text.size() &&
            QStringView(u"rnxu").contains(text.at(i + 1))) {
            shown += QStringLiteral("\\x5C");
            continue;
        }
        const QString escape = escapeOf(c);
        if (escape.isEmpty())
            shown += c;
        else
            shown += escape;
    }
    return shown;
}

} // namespace

QString EscapedName(const QString& text)
{
    return escaped(text, true);
}

QString EscapedControls(const QString& text)
{
    return escaped(text, false);
}

QString Quoted(const QString& text)
{
    return u'"' + EscapedName(text) + u'"';
}
