#include "FileOpening.h"

#include "FileStatus.h"

[[noreturn]] void Refuse(FileRole role, const QString& shown, const QString& why)
{
    const QString what = role == FileRole::InstalledGunsight
                             ? QStringLiteral("the gunsight file cannot be written there (%1)")
                             : QStringLiteral("the file cannot be read (%1)");
    throw FileFailure(FailureCode::PathFileAccessError, role, shown, what.arg(why));
}

namespace
{

[[noreturn]] void missing(FileRole role, const QString& shown)
{
    throw FileFailure(FailureCode::FileNotFound, role, shown,
                      QStringLiteral("the file does not exist"));
}

} // namespace

// A file to read must be a regular file; it is never opened to find out.
void RequireRegularFile(const FileStatus& status, FileRole role, const QString& shown)
{
    switch (status.kind) {
    case FileStatus::RegularFile:
        return;
    case FileStatus::Missing:
        missing(role, shown);
    case FileStatus::Refused:
        Refuse(role, shown, status.reason);
    case FileStatus::Folder:
        Refuse(role, shown, QStringLiteral("a folder stands in its place"));
    case FileStatus::Other:
        Refuse(role, shown, QStringLiteral("it is %1, not a regular file").arg(status.reason));
    }
}

void OpenForReading(QFile& file, const FileToRead& source, FileRole role, QIODevice::OpenMode mode)
{
    if (!source.lookedAt())
        RequireRegularFile(StatusOf(source.path()), role, source.path());
    file.setFileName(source.path());
    if (!file.open(mode))
        throw OpenForReadingFailure(file, role);
}

void OpenForReading(QFile& file, FileRole role, QIODevice::OpenMode mode)
{
    OpenForReading(file, FileToRead(file.fileName()), role, mode);
}
