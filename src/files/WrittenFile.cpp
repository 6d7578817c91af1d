#include "WrittenFile.h"

#include <QRandomGenerator>

QString LeftoverName(const QString& target, qint64 pid)
{
    // From the system's source of randomness: another user who sees this process's id still
    // cannot put a link or a file under the name before it is made.
    const quint64 random = QRandomGenerator::system()->generate64();
    return QStringLiteral("%1.zrv-%2-%3")
        .arg(target, QString::number(pid), QString::number(random, 16).rightJustified(16, u'0'));
}

namespace
{

bool allIn(QStringView text, QStringView digits)
{
    for (const QChar c : text)
        if (!digits.contains(c))
            return false;
    return !text.isEmpty();
}

// The process id that a folder entry of LeftoverName's form carries, or 0 for any other name.
qint64 leftoverProcess(const QString& entry, const QString& target)
{
    const QString prefix = target + QStringLiteral(".zrv-");
    if (!entry.startsWith(prefix))
        return 0;
    QStringView rest = QStringView(entry).mid(prefix.size());
    const qsizetype dash = rest.indexOf(u'-');
    if (dash >= 0) {
        if (rest.size() - dash - 1 != 16 || !allIn(rest.mid(dash + 1), u"0123456789abcdef"))
            return 0;
        rest = rest.left(dash);
    }
    if (rest.size() > 10 || rest.startsWith(u'0') || !allIn(rest, u"0123456789"))
        return 0;
    return rest.toLongLong();
}

} // namespace

QStringList LeftoversOfEndedProcesses(const OpenFolder& folder, const QString& target)
{
    QString reason;
    const std::optional<QStringList> names = folder.names(reason);
    QStringList leftovers;
    if (!names)
        return leftovers;
    for (const QString& entry : *names) {
        const qint64 pid = leftoverProcess(entry, target);
        if (pid > 0 && !ProcessRuns(pid))
            leftovers.append(entry);
    }
    return leftovers;
}

WrittenFile::~WrittenFile()
{
    if (!done_)
        discard();
}

void WrittenFile::fail(FileRole role, const QString& what, const QString& reason,
                       FailureCode code) const
{
    const QString because = reason.isEmpty() ? what : QStringLiteral("%1 (%2)").arg(what, reason);
    throw FileFailure(code, role, role == FileRole::Sight ? sight_ : place_.shown, because);
}
