/*
 * Gives a reader its device, over an archive entry's bytes in memory or over a file on disk, and
 * turns whatever prevents that into a thrown FileFailure. OpenDeviceForReading chooses between the
 * two and leaves files on disk to OpenForReading. Failures with a reason in words all go through
 * Refuse, so they share one code and wording.
 */
#include "FileOpening.h"

#include <QBuffer>

void Refuse(FileRole role, const QString& shown, const QString& why)
{
    const QString what = role == FileRole::InstalledGunsight
                             ? QStringLiteral("the gunsight file cannot be written there (%1)")
                             : QStringLiteral("the file cannot be read (%1)");
    throw FileFailure(FailureCode::PathFileAccessError, role, shown, what.arg(why));
}

void RefuseEntry(const FolderEntry& entry, FileRole role, const QString& shown)
{
    // Refuse never returns, so its cases need no break.
    switch (entry.kind) {
    case FolderEntry::Missing:
        throw FileFailure::missing(role, shown);
    case FolderEntry::Refused:
        Refuse(role, shown, entry.reason);
    case FolderEntry::Folder:
        Refuse(role, shown, QStringLiteral("a folder stands in its place"));
    case FolderEntry::Other:
        Refuse(role, shown, QStringLiteral("it is %1, not a regular file").arg(entry.reason));
    case FolderEntry::Link:
    case FolderEntry::RegularFile:
        break;
    }
    // A link or a regular file is no reason to refuse by itself, so a failed opening that reports
    // one is put down to a change in between.
    Refuse(role, shown, QStringLiteral("it changed while it was opened"));
}

void OpenForReading(QFile& file, const FileToRead& source, FileRole role, QIODevice::OpenMode mode)
{
    std::shared_ptr<OpenedFile> opened = source.opened();
    // Null for a given path, but also for an archive entry, so OpenDeviceForReading must deal with
    // entry bytes before calling here.
    if (!opened) {
        FolderEntry entry;
        opened = OpenGivenFile(source.path(), entry);
        if (!opened)
            RefuseEntry(entry, role, source.path());
    }
    // A descriptor of the file's own, so that every reader reads it from the start.
    QString reason;
    if (!opened->openInto(file, mode, reason))
        Refuse(role, source.path(), reason);
}

std::unique_ptr<QIODevice> OpenDeviceForReading(const FileToRead& source, FileRole role,
                                                QIODevice::OpenMode mode)
{
    if (const std::shared_ptr<const QByteArray>& bytes = source.entryBytes()) {
        // Shared, not copied: the buffer only reads them.
        auto buffer = std::make_unique<QBuffer>();
        // The buffer holds its own reference to the bytes, so the device may outlive `source`.
        buffer->setData(*bytes);
        if (!buffer->open(mode & ~QIODevice::Unbuffered))
            Refuse(role, source.path(), buffer->errorString());
        return buffer;
    }
    auto file = std::make_unique<RegularFile>();
    OpenForReading(*file, source, role, mode);
    return file;
}
