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

void openSource(QFile& file, const FileToRead& source)
{
    // A regular file only: a FIFO or a device is refused.
    OpenForReading(file, source, FileRole::Sight);
    RefuseAnEmptySight(file, source.path());
}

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

// Ends the copy before anything replaces the target: the new file goes, the target stays.
[[noreturn]] void abandon(QFile& out, const QString& name, const TargetPlace& place,
                          FailureCode code, const QString& path, FileRole role, const QString& what,
                          const QString& reason)
{
    const QString because = reason.isEmpty() ? what : QStringLiteral("%1 (%2)").arg(what, reason);
    Discard(out, name, place);
    throw FileFailure(code, role, path, because);
}

qint64 writeChunk(QIODevice& target, QByteArrayView chunk)
{
    return target.write(chunk.data(), chunk.size());
}

// The reason a device gives for its last failure, or "" when it reported none (a short count).
QString systemReason(const QFileDevice& device)
{
    return device.error() == QFileDevice::NoError ? QString() : device.errorString();
}

void compareWithSource(QFile& out, const QString& name, const TargetPlace& place, QFile& in,
                       const QString& source, const QString& target)
{
    const QString differs = QStringLiteral("the new gunsight file, read back, differs from the "
                                           "sight file");
    QFile written;
    if (!OpenReadBack(written, out))
        abandon(out, name, place, FailureCode::DeviceIOError, target, FileRole::InstalledGunsight,
                QStringLiteral("the new gunsight file cannot be read back"), systemReason(written));
    if (!in.seek(0))
        abandon(out, name, place, FailureCode::DeviceIOError, source, FileRole::Sight,
                QStringLiteral("the sight file cannot be read again"), systemReason(in));
    for (;;) {
        const QByteArray want = in.read(ChunkSize);
        if (in.error() != QFileDevice::NoError)
            abandon(out, name, place, FailureCode::DeviceIOError, source, FileRole::Sight,
                    QStringLiteral("the sight file cannot be read again"), in.errorString());
        const QByteArray got = written.read(ChunkSize);
        if (written.error() != QFileDevice::NoError)
            abandon(
                out, name, place, FailureCode::DeviceIOError, target, FileRole::InstalledGunsight,
                QStringLiteral("the new gunsight file cannot be read back"), written.errorString());
        if (want != got)
            abandon(out, name, place, FailureCode::DeviceIOError, target,
                    FileRole::InstalledGunsight, differs, {});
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
    openSource(in, sight);
    const TargetPlace place = lookAt();
    const QString& target = place.shown;
    if (place.leftoversHere)
        RemoveLeftovers(place);
    QFile out;
    QString name;
    // Unbuffered: each write reaches the system at once and fails with the system's reason.
    if (const QString reason = CreateBeside(out, place, name); !reason.isEmpty()) {
        if (!MayWrite(place.folder, QStringLiteral(".")))
            failToWrite(target, FailureCode::PermissionDenied, writeProtected());
        failToWrite(
            target, FailureCode::PathFileAccessError,
            QStringLiteral("the new gunsight file cannot be written there (%1)").arg(reason));
    }

    const QString writing = QStringLiteral("writing the new gunsight file failed");
    QByteArray chunk(ChunkSize, Qt::Uninitialized);
    for (;;) {
        const qint64 n = in.read(chunk.data(), ChunkSize);
        if (n < 0)
            abandon(out, name, place, FailureCode::DeviceIOError, source, FileRole::Sight,
                    QStringLiteral("the sight file cannot be read"), in.errorString());
        if (n == 0)
            break;
        for (qint64 done = 0; done < n;) {
            const QByteArrayView rest(chunk.constData() + done, n - done);
            const qint64 written = write ? write(out, rest) : writeChunk(out, rest);
            if (written <= 0 || written > rest.size())
                abandon(out, name, place, FailureCode::DeviceIOError, target,
                        FileRole::InstalledGunsight, writing, systemReason(out));
            done += written;
        }
    }
    if (!out.flush())
        abandon(out, name, place, FailureCode::DeviceIOError, target, FileRole::InstalledGunsight,
                writing, out.errorString());
    if (const QString reason = KeepOwnerAndMode(out, place); !reason.isEmpty())
        abandon(out, name, place, FailureCode::DeviceIOError, target, FileRole::InstalledGunsight,
                QStringLiteral("the new gunsight file cannot be given the old one's owner and "
                               "permissions"),
                reason);
    if (const QString reason = SyncToDisk(out); !reason.isEmpty())
        abandon(out, name, place, FailureCode::DeviceIOError, target, FileRole::InstalledGunsight,
                QStringLiteral("the new gunsight file cannot be saved to the disk"), reason);
    DropCachedPages(out);
    compareWithSource(out, name, place, in, source, target);
    const Replacement replaced = ReplaceTarget(out, name, place);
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
