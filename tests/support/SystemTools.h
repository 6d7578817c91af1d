#pragma once

#include <QString>
#include <QStringList>

// The system's own programs that tests make their faults with (mkfs.ext4, mkntfs, mount):
// the path of `name` in the system's folders, or "" when it is not installed.
QString SystemTool(const QString& name);

// Runs `program` to its end (a minute at most); "" when it succeeded, else what went wrong,
// with what it printed.
QString RunTool(const QString& program, const QStringList& arguments);
