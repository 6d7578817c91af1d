/*
 * Builds names that carry a process id after the target's name, and reads the id back, with 0 for
 * no match.
 */
#include "WrittenFile.h"

#include <QFileInfo>

QString LeftoverName(const QString& target, qint64 pid)
{
    return QStringLiteral("%1.zrv-%2").arg(target, QString::number(pid));
}

qint64 LeftoverProcess(const QString& entry, const QString& target)
{
    const QString prefix = QFileInfo(target).fileName() + QStringLiteral(".zrv-");
    // One to ten characters may follow the prefix: for target "a.txt", "a.txt.zrv-12" passes and
    // "a.txt.zrv-012" gives 0.
    if (!entry.startsWith(prefix) || entry.size() == prefix.size() ||
        entry.size() > prefix.size() + 10 || entry.at(prefix.size()) == QLatin1Char('0'))
        return 0;
    bool isNumber = false;
    const qint64 pid = QStringView(entry).mid(prefix.size()).toLongLong(&isNumber);
    // toLongLong also accepts a sign, so "+12" is refused here.
    for (const QChar c : QStringView(entry).mid(prefix.size()))
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return 0;
    return isNumber ? pid : 0;
}
