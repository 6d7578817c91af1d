// The notes on a file's form (blank lines, trailing spaces, text after a quote, undefined
// bytes, line ends) and on names that would not serve as file names everywhere.
#include "CatalogueChecker.h"

#include "Windows1252.h"
#include "WindowsFileNames.h"

namespace
{

// Why a name would not serve as a file name on every system, or "".
QString nameProblem(const QString& name)
{
    // "\" and "/" separate folders alike on every system, and a name that leads out of its
    // folder is refused where its file is looked for.
    for (const QChar c : name) {
        if (WindowsFileNamesMayHold(c))
            continue;
        if (c.unicode() < 0x20)
            return QStringLiteral("holds a control character, which Windows does not allow in "
                                  "file names");
        return QStringLiteral("holds '%1', which Windows does not allow in file names").arg(c);
    }
    return {};
}

// The device Windows opens for one part of a file name in place of a file or folder, in capitals
// ("COM1" for "com1.old"), or "". Windows drops the dots and spaces a part ends in, and a
// device name stays one whatever extension follows it, and whatever spaces come before that.
QString deviceOf(QStringView part)
{
    while (!part.isEmpty() && (part.back() == u'.' || part.back() == u' '))
        part.chop(1);
    if (const qsizetype dot = part.indexOf(u'.'); dot >= 0)
        part.truncate(dot);
    while (!part.isEmpty() && part.back() == u' ')
        part.chop(1);
    QString name;
    for (const QChar c : part) // only ASCII letters are the devices' in another case
        name += c >= u'a' && c <= u'z' ? QChar(c.unicode() - u'a' + u'A') : c;
    if (name == u"CON" || name == u"PRN" || name == u"AUX" || name == u"NUL")
        return name;
    // COM0-COM9 and LPT0-LPT9, and the superscript digits, which Windows counts as digits there.
    const bool numbered = name.size() == 4 && (name.startsWith(u"COM") || name.startsWith(u"LPT"));
    if (numbered && ((name.at(3) >= u'0' && name.at(3) <= u'9') ||
                     QStringView(u"\u00B9\u00B2\u00B3").contains(name.at(3))))
        return name;
    return {};
}

} // namespace

void CatalogueChecker::observeField(const FieldReader& reader, const QString& field,
                                    const QString& fileName)
{
    const FieldReader::Place at = reader.fieldPlace();
    if (reader.fieldAfterBlankLine())
        add(FindingList::Kind::BlankLine, Severity::Note, fileName, at, [&] {
            return QStringLiteral(
                "a blank line comes before this field: ZRV skips it, other programs "
                "may read an empty record");
        });
    if (reader.fieldHadTrailingSpaces())
        add(FindingList::Kind::TrailingSpaces, Severity::Note, fileName, at, [&] {
            return QStringLiteral("ZRV drops the spaces at the end of %1; other programs may keep "
                                  "them")
                .arg(Quoted(field));
        });
    if (reader.fieldHadTextAfterQuote())
        add(FindingList::Kind::TextAfterQuote, Severity::Note, fileName, at, [&] {
            return QStringLiteral("ZRV drops the text after the closing quote of %1")
                .arg(Quoted(field));
        });
    if (!reader.decodesUtf8()) {
        // Decoded as Windows-1252 a byte is one character, so its column follows from its index
        // and from the line ends a quoted field holds before it.
        FieldReader::Place place{at.line, at.column + (reader.fieldQuoted() ? 1 : 0)};
        for (qsizetype i = 0; i < field.size(); ++i, ++place.column) {
            if (field.at(i) == u'\r' || field.at(i) == u'\n') {
                if (field.at(i) == u'\r' && i + 1 < field.size() && field.at(i + 1) == u'\n')
                    ++i;
                ++place.line;
                place.column = 0;
            } else if (IsUndefinedInWindows1252(field.at(i))) {
                add(FindingList::Kind::UndefinedByte, Severity::Note, fileName, place, [&] {
                    return QStringLiteral(
                               "the byte 0x%1 means nothing in Windows-1252, as which this "
                               "file is read (it is not UTF-8)")
                        .arg(QString::number(field.at(i).unicode(), 16).toUpper());
                });
            }
        }
    }
}

void CatalogueChecker::observeFile(const FieldReader& reader, const QString& fileName)
{
    const FieldReader::LineEnds& ends = reader.lineEnds();
    if (ends.loneLf > 0)
        add(FindingList::Kind::LoneLf, Severity::Note, fileName, {ends.firstLoneLfLine, 0}, [&] {
            return QStringLiteral("%1 in a lone LF, the first here; ZRV reads them, Windows "
                                  "programs expect CR LF")
                .arg(Plural(ends.loneLf, "line ends", "lines end"));
        });
    if (ends.loneCr > 0)
        add(FindingList::Kind::LoneCr, Severity::Note, fileName, {ends.firstLoneCrLine, 0}, [&] {
            return QStringLiteral("%1 in a lone CR, the first here; ZRV reads them, other programs "
                                  "may not")
                .arg(Plural(ends.loneCr, "line ends", "lines end"));
        });
}

void CatalogueChecker::checkName(const QString& name, const QString& what, const QString& fileName,
                                 FieldReader::Place at)
{
    const QString problem = nameProblem(name);
    if (!problem.isEmpty())
        add(FindingList::Kind::Name, Severity::Warning, fileName, at, [&] {
            return QStringLiteral("the %1 name %2 %3: a pack that works on one system may fail on "
                                  "another")
                .arg(what, Quoted(name), problem);
        });
}

void CatalogueChecker::checkDeviceName(const QString& name, const QString& what,
                                       const QStringList& files, const QString& fileName,
                                       FieldReader::Place at)
{
    // "\\" and "/" separate folders alike; the files differ only in their extensions, which
    // make no part a device or keep one from being one.
    const QStringList parts = QString(files.first()).replace(u'\\', u'/').split(u'/');
    for (qsizetype i = 0; i < parts.size(); ++i) {
        const QString device = deviceOf(parts.at(i));
        if (device.isEmpty())
            continue;
        add(FindingList::Kind::DeviceName, Severity::Warning, fileName, at, [&] {
            QStringList quoted;
            for (const QString& file : files)
                quoted.append(Quoted(file));
            const QString given =
                QStringLiteral("the %1 name %2 gives the file name%3 %4, ")
                    .arg(what, Quoted(name), files.size() > 1 ? QStringLiteral("s") : QString(),
                         quoted.join(QStringLiteral(" and ")));
            const QString taken =
                i + 1 < parts.size()
                    ? QStringLiteral("whose folder %1 Windows takes for its device %2")
                          .arg(Quoted(parts.at(i)), device)
                    : QStringLiteral("which Windows takes for its device %1, not for %2")
                          .arg(device, files.size() > 1 ? QStringLiteral("files")
                                                        : QStringLiteral("a file"));
            return given + taken +
                   QStringLiteral(": a pack that works on one system may fail on another");
        });
        return;
    }
}
