#include "WrittenFile.h"

#include <QDir>
#include <QFileInfo>

QString LeftoverName(const QString& target, qint64 pid)
{
    return QStringLiteral("%1.zrv-%2").arg(target, QString::number(pid));
}

namespace
{

// The process id that a folder entry of LeftoverName's form carries, or 0 for any other name.
qint64 leftoverProcess(const QString& entry, const QString& target)
{
    const QString prefix = QFileInfo(target).fileName() + QStringLiteral(".zrv-");
    if (!entry.startsWith(prefix) || entry.size() == prefix.size() ||
        entry.size() > prefix.size() + 10 || entry.at(prefix.size()) == QLatin1Char('0'))
        return 0;
    bool isNumber = false;
    const qint64 pid = QStringView(entry).mid(prefix.size()).toLongLong(&isNumber);
    for (const QChar c : QStringView(entry).mid(prefix.size()))
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return 0;
    return isNumber ? pid : 0;
}

} // namespace

QStringList LeftoversOfEndedProcesses(const QString& target)
{
    const QDir folder = QFileInfo(target).absoluteDir();
    QStringList paths;
    for (const QString& entry :
         folder.entryList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoSymLinks)) {
        const qint64 pid = leftoverProcess(entry, target);
        if (pid > 0 && !ProcessRuns(pid))
            paths.append(folder.filePath(entry));
    }
    return paths;
}
