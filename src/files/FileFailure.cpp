#include "FileFailure.h"

#include "FileStatus.h"
#include <QFileDevice>

FileFailure::FileFailure(FailureCode code, FileRole role, QString path, QString reason)
    : code_(code), role_(role), path_(std::move(path)), reason_(std::move(reason)),
      what_(QStringLiteral("%1: %2 (code %3)")
                .arg(path_, reason_, QString::number(static_cast<int>(code_)))
                .toLocal8Bit())
{
}

FileFailure OpenForReadingFailure(const QFileDevice& file, FileRole role)
{
    const QString path = file.fileName();
    // Asked afresh: the file may have gone since the open failed. Only the system's "no such
    // file or folder" is missing; a refusal to look is not.
    if (StatusOf(path).kind == FileStatus::Missing)
        return FileFailure(FailureCode::FileNotFound, role, path,
                           QStringLiteral("the file does not exist"));
    return FileFailure(FailureCode::PathFileAccessError, role, path,
                       QStringLiteral("the file cannot be read (%1)").arg(file.errorString()));
}

QString Quoted(const QString& text)
{
    return u'"' + text + u'"';
}
