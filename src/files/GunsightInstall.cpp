#include "GunsightInstall.h"

#include "FileFailure.h"
#include "FileOpening.h"
#include "WrittenFile.h"

#include <QFile>
#include <QFileInfo>

namespace
{

constexpr qint64 ChunkSize = 64 * 1024;

void openSource(QFile& file, const FileToRead& source)
{
    // A regular file only: a FIFO or a device is refused.
    OpenForReading(file, source, FileRole::Sight);
    if (file.size() == 0)
        throw FileFailure(FailureCode::PathFileAccessError, FileRole::Sight, file.fileName(),
                          QStringLiteral("the sight file is empty"));
}

[[noreturn]] void failToOpenTarget(const QString& target, const QString& reason)
{
    const QFileInfo info(target);
    if (info.isDir())
        throw FileFailure(FailureCode::PathFileAccessError, FileRole::InstalledGunsight, target,
                          QStringLiteral("a folder of that name stands in the way"));
    if (!QFileInfo(info.absolutePath()).isWritable() || (info.exists() && !info.isWritable()))
        throw FileFailure(FailureCode::PermissionDenied, FileRole::InstalledGunsight, target,
                          QStringLiteral("the simulator's folder or its gunsight file is "
                                         "write-protected"));
    throw FileFailure(
        FailureCode::PathFileAccessError, FileRole::InstalledGunsight, target,
        QStringLiteral("the new gunsight file cannot be written there (%1)").arg(reason));
}

// Ends the copy before anything replaces the target: the new file goes, the target stays.
[[noreturn]] void abandon(QFile& out, const QString& name, FailureCode code, const QString& path,
                          FileRole role, const QString& what, const QString& reason)
{
    const QString because = reason.isEmpty() ? what : QStringLiteral("%1 (%2)").arg(what, reason);
    Discard(out, name);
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

void compareWithSource(QFile& out, const QString& name, QFile& in, const QString& target)
{
    const QString differs = QStringLiteral("the new gunsight file, read back, differs from the "
                                           "sight file");
    QFile written;
    if (!OpenReadBack(written, out))
        abandon(out, name, FailureCode::DeviceIOError, target, FileRole::InstalledGunsight,
                QStringLiteral("the new gunsight file cannot be read back"), systemReason(written));
    if (!in.seek(0))
        abandon(out, name, FailureCode::DeviceIOError, in.fileName(), FileRole::Sight,
                QStringLiteral("the sight file cannot be read again"), systemReason(in));
    for (;;) {
        const QByteArray want = in.read(ChunkSize);
        if (in.error() != QFileDevice::NoError)
            abandon(out, name, FailureCode::DeviceIOError, in.fileName(), FileRole::Sight,
                    QStringLiteral("the sight file cannot be read again"), in.errorString());
        const QByteArray got = written.read(ChunkSize);
        if (written.error() != QFileDevice::NoError)
            abandon(out, name, FailureCode::DeviceIOError, target, FileRole::InstalledGunsight,
                    QStringLiteral("the new gunsight file cannot be read back"),
                    written.errorString());
        if (want != got)
            abandon(out, name, FailureCode::DeviceIOError, target, FileRole::InstalledGunsight,
                    differs, {});
        if (want.isEmpty())
            return;
    }
}

} // namespace

QString InstallGunsight(const FileToRead& sight, const QString& gunsight, const ChunkWriter& write)
{
    const QString& source = sight.path();
    RegularFile in;
    openSource(in, sight);
    // As a rename would not: a symbolic link stays, and the file it names is replaced.
    const QFileInfo link(gunsight);
    const QString target = link.isSymLink() ? link.symLinkTarget() : gunsight;
    // A rename would replace even a write-protected gunsight file; respect the protection.
    const QFileInfo existing(target);
    if (existing.isDir() || (existing.exists() && !existing.isWritable()))
        failToOpenTarget(target, {});
    RemoveLeftovers(target);
    QFile out;
    QString name;
    // Unbuffered: each write reaches the system at once and fails with the system's reason.
    if (const QString reason = CreateBeside(out, target, name); !reason.isEmpty())
        failToOpenTarget(target, reason);

    const QString writing = QStringLiteral("writing the new gunsight file failed");
    QByteArray chunk(ChunkSize, Qt::Uninitialized);
    for (;;) {
        const qint64 n = in.read(chunk.data(), ChunkSize);
        if (n < 0)
            abandon(out, name, FailureCode::DeviceIOError, source, FileRole::Sight,
                    QStringLiteral("the sight file cannot be read"), in.errorString());
        if (n == 0)
            break;
        for (qint64 done = 0; done < n;) {
            const QByteArrayView rest(chunk.constData() + done, n - done);
            const qint64 written = write ? write(out, rest) : writeChunk(out, rest);
            if (written <= 0 || written > rest.size())
                abandon(out, name, FailureCode::DeviceIOError, target, FileRole::InstalledGunsight,
                        writing, systemReason(out));
            done += written;
        }
    }
    if (!out.flush())
        abandon(out, name, FailureCode::DeviceIOError, target, FileRole::InstalledGunsight, writing,
                out.errorString());
    if (const QString reason = KeepOwnerAndMode(out, target); !reason.isEmpty())
        abandon(out, name, FailureCode::DeviceIOError, target, FileRole::InstalledGunsight,
                QStringLiteral("the new gunsight file cannot be given the old one's owner and "
                               "permissions"),
                reason);
    if (const QString reason = SyncToDisk(out); !reason.isEmpty())
        abandon(out, name, FailureCode::DeviceIOError, target, FileRole::InstalledGunsight,
                QStringLiteral("the new gunsight file cannot be saved to the disk"), reason);
    DropCachedPages(out);
    compareWithSource(out, name, in, target);
    const Replacement replaced = ReplaceTarget(out, name, target);
    if (!replaced.failure.isEmpty())
        throw FileFailure(FailureCode::PathFileAccessError, FileRole::InstalledGunsight, target,
                          QStringLiteral("the old gunsight file could not be replaced; the "
                                         "simulator may be holding it (%1)")
                              .arg(replaced.failure));
    return replaced.notSynced;
}
