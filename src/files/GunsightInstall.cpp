#include "GunsightInstall.h"

#include "EmptySight.h"
#include "FileFailure.h"
#include "FileLookup.h"
#include "FileOpening.h"
#include "FolderLayout.h"
#include "NameResolver.h"
#include "WrittenFile.h"

#include <QDir>
#include <QFile>

#include <algorithm>

namespace
{

constexpr qint64 ChunkSize = 64 * 1024;

// Opens the sight file and returns its size, as its descriptor tells: the copy takes that many
// bytes and no more, so that a file that keeps growing cannot fill the simulator's disk.
qint64 openSource(QFile& file, const FileToRead& source)
{
    // A regular file only: a FIFO or a device is refused.
    OpenForReading(file, source, FileRole::Sight);
    RefuseAnEmptySight(file, source.path());
    return file.size();
}

[[noreturn]] void sightChanged(const QString& source)
{
    throw FileFailure(FailureCode::PathFileAccessError, FileRole::Sight, source,
                      QStringLiteral("the sight file changed while it was copied"));
}

// Whether the sight file still ends where it ended when it was looked at: `in` stands at that
// end, and neither a byte beyond it nor another size is there.
bool endsWhereItEnded(QFile& in, qint64 size)
{
    char beyond;
    return in.read(&beyond, 1) == 0 && in.size() == size;
}

// For refusals before the copy has begun, when there is nothing to discard. Being noreturn, it
// also lets the switch cases in lookAtTarget end without a break.
[[noreturn]] void failToWrite(const QString& shown, FailureCode code, const QString& why)
{
    throw FileFailure(code, FileRole::InstalledGunsight, shown, why);
}

QString writeProtected()
{
    return QStringLiteral("the simulator's folder or its gunsight file is write-protected");
}

// Settles where the new file goes from what the one walk found under the gunsight file's name,
// looked at once: the folder it stands in (the simulator's, or the one a link that was
// followed leads to) and the entry there, which only a regular file or nothing may be.
TargetPlace placeOf(const WalkResult& found, const QString& target)
{
    const FolderEntry& entry = found.entry;
    switch (entry.kind) {
    case FolderEntry::Missing:
    case FolderEntry::RegularFile:
        break;
    case FolderEntry::Folder:
        failToWrite(target, FailureCode::PathFileAccessError,
                    QStringLiteral("a folder of that name stands in the way"));
    case FolderEntry::Other:
        failToWrite(target, FailureCode::PathFileAccessError,
                    QStringLiteral("it is %1, not a regular file").arg(entry.reason));
    case FolderEntry::Refused:
    case FolderEntry::Link:
        Refuse(FileRole::InstalledGunsight, target, entry.reason);
    }
    // A rename would replace even a write-protected gunsight file; respect the protection, as
    // the file that was looked at shows it.
    if (entry.kind == FolderEntry::RegularFile && !MayWriteEntry(entry))
        failToWrite(target, FailureCode::PermissionDenied, writeProtected());
    TargetPlace place;
    place.shown = target;
    place.folder = found.folder->again(found.folder->path());
    if (!place.folder.isOpen())
        failToWrite(target, FailureCode::PathFileAccessError,
                    QStringLiteral("the folder it lies in cannot be opened again"));
    place.name = found.name;
    place.existing = entry;
    place.leftoversHere = !found.throughLink;
    return place;
}

// The gunsight file at the path `target`, its folder opened once by that path.
TargetPlace lookAtTarget(const QString& target)
{
    const qsizetype slash =
        std::max(target.lastIndexOf(u'/'), target.lastIndexOf(QDir::separator()));
    const QString folderPath = slash < 0 ? QStringLiteral(".") : target.left(slash + 1);
    const QString name = target.mid(slash + 1);
    FolderEntry entry;
    auto folder = std::make_shared<OpenFolder>(OpenFolder::atPath(folderPath, entry));
    if (!folder->isOpen())
        failToWrite(target, FailureCode::PathFileAccessError,
                    QStringLiteral("the simulator's folder cannot be opened (%1)")
                        .arg(entry.kind == FolderEntry::Refused ? entry.reason
                                                                : QStringLiteral("it is missing")));
    const WalkResult found = Walk(folder, {name}, WalkBounds::PlayersLinks, WalkEnd::LookOnly,
                                  FileRole::InstalledGunsight, target);
    return placeOf(found, target);
}

qint64 writeChunk(QIODevice& target, QByteArrayView chunk)
{
    return target.write(chunk.data(), chunk.size());
}

// The reason a device gives for its last failure, or "" when it reported none (a short count).
QString deviceReason(const QFileDevice& device)
{
    return device.error() == QFileDevice::NoError ? QString() : device.errorString();
}

void compareWithSource(WrittenFile& out, QFile& in, qint64 size)
{
    const QString unreadable = QStringLiteral("the new gunsight file cannot be read back");
    const QString sightUnreadable = QStringLiteral("the sight file cannot be read again");
    QFile written;
    if (!out.openReadBack(written))
        out.fail(FileRole::InstalledGunsight, unreadable, deviceReason(written));
    if (!in.seek(0))
        out.fail(FileRole::Sight, sightUnreadable, deviceReason(in));
    for (qint64 left = size;;) {
        const QByteArray want = in.read(std::min(left, ChunkSize));
        left -= want.size();
        if (in.error() != QFileDevice::NoError)
            out.fail(FileRole::Sight, sightUnreadable, in.errorString());
        const QByteArray got = written.read(ChunkSize);
        if (written.error() != QFileDevice::NoError)
            out.fail(FileRole::InstalledGunsight, unreadable, written.errorString());
        if (want != got)
            out.fail(FileRole::InstalledGunsight,
                     QStringLiteral("the new gunsight file, read back, differs from the sight "
                                    "file"),
                     {});
        if (want.isEmpty())
            return;
    }
}

} // namespace

namespace
{

QString install(const FileToRead& sight, const std::function<TargetPlace()>& lookAt,
                const ChunkWriter& write)
{
    const QString& source = sight.path();
    RegularFile in;
    const qint64 size = openSource(in, sight);
    const TargetPlace place = lookAt();
    const QString& target = place.shown;
    // Where the filesystem shows Windows' attributes, the read-only one protects the file as on
    // Windows.
    if (WindowsReadOnly(place))
        failToWrite(target, FailureCode::PermissionDenied, writeProtected());
    if (place.leftoversHere)
        RemoveLeftovers(place);
    // Gone with this function unless it took the target's place: whatever ends the copy, a
    // failure or an exception, leaves no file behind.
    WrittenFile out(place, source);
    // Unbuffered: each write reaches the system at once and fails with the system's reason.
    if (const QString reason = out.create(); !reason.isEmpty()) {
        const FailureCode kind = KindOfLastSystemError(FailureCode::PathFileAccessError);
        if (!MayWrite(place.folder, QStringLiteral(".")))
            failToWrite(target, FailureCode::PermissionDenied,
                        QStringLiteral("%1 (%2)").arg(writeProtected(), reason));
        failToWrite(
            target, kind,
            QStringLiteral("the new gunsight file cannot be written there (%1)").arg(reason));
    }

    const QString writing = QStringLiteral("writing the new gunsight file failed");
    QByteArray chunk(ChunkSize, Qt::Uninitialized);
    for (qint64 left = size; left > 0;) {
        const qint64 n = in.read(chunk.data(), std::min(left, ChunkSize));
        if (n < 0)
            out.fail(FileRole::Sight, QStringLiteral("the sight file cannot be read"),
                     in.errorString());
        if (n == 0)
            sightChanged(source);
        left -= n;
        for (qint64 done = 0; done < n;) {
            const QByteArrayView rest(chunk.constData() + done, n - done);
            ClearLastSystemError();
            const qint64 written = write ? write(out.file(), rest) : writeChunk(out.file(), rest);
            if (written <= 0 || written > rest.size())
                out.fail(FileRole::InstalledGunsight, writing, deviceReason(out.file()),
                         KindOfLastSystemError(FailureCode::DeviceIOError));
            done += written;
        }
    }
    if (!endsWhereItEnded(in, size))
        sightChanged(source);
    if (!out.file().flush())
        out.fail(FileRole::InstalledGunsight, writing, out.file().errorString());
    if (const QString reason = out.keepOwnerAndMode(); !reason.isEmpty())
        out.fail(FileRole::InstalledGunsight,
                 QStringLiteral("the new gunsight file cannot be given the old one's owner and "
                                "permissions"),
                 reason);
    // A filesystem that allots room only as it writes may find none now.
    if (const QString reason = out.syncToDisk(); !reason.isEmpty())
        out.fail(FileRole::InstalledGunsight,
                 QStringLiteral("the new gunsight file cannot be saved to the disk"), reason,
                 KindOfLastSystemError(FailureCode::DeviceIOError));
    out.dropCachedPages();
    compareWithSource(out, in, size);
    const Replacement replaced = out.replaceTarget();
    if (!replaced.failure.isEmpty())
        throw FileFailure(FailureCode::PathFileAccessError, FileRole::InstalledGunsight, target,
                          QStringLiteral("the old gunsight file could not be replaced (%1)")
                              .arg(replaced.failure));
    return replaced.notSynced;
}

} // namespace

QString InstallGunsight(const FileToRead& sight, const QString& gunsight, const ChunkWriter& write)
{
    return install(
        sight, [&gunsight] { return lookAtTarget(gunsight); }, write);
}

QString InstallGunsight(const FileToRead& sight, const FolderLayout& folders,
                        const ChunkWriter& write)
{
    return install(
        sight,
        [&folders] {
            const WalkResult found = FindGunsightPlace(folders);
            return placeOf(found, GunsightShown(folders, found));
        },
        write);
}
