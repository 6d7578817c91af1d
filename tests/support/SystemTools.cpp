/*
 * Finds system programs and runs them, turning each way a run can fail into text.
 */
#include "SystemTools.h"

#include <QProcess>
#include <QStandardPaths>

QString SystemTool(const QString& name)
{
    // Only these folders are searched, in this order, and not PATH.
    return QStandardPaths::findExecutable(name,
                                          {QStringLiteral("/usr/sbin"), QStringLiteral("/sbin"),
                                           QStringLiteral("/usr/bin"), QStringLiteral("/bin")});
}

QString RunTool(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    // This is also false when the program could not be started, so errorString() tells that case
    // from a timeout.
    if (!process.waitForFinished(60000))
        return program + QStringLiteral(": ") + process.errorString();
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return QStringLiteral("%1 %2: %3")
            .arg(program, arguments.join(u' '),
                 QString::fromLocal8Bit(process.readAll()).trimmed());
    return {};
}
