/*
 * Replaces the target through a QSaveFile, whose content takes the target's name only at commit().
 * The source is opened and checked first, then the target's protection; after that the bytes go
 * over in chunks, are flushed, synced and compared with the source, and the commit comes last.
 * Failures between opening the target and committing go through abandon(), which cancels the save
 * before it throws. The source stays open throughout because the comparison reads it a second
 * time.
 */
#include "GunsightInstall.h"

#include "FileFailure.h"
#include "FileLookup.h"
#include "WrittenFile.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace
{

// Both the copy and the comparison go in pieces of this size, so memory does not grow with the
// file: 150000 bytes pass as 65536, 65536 and 18928.
constexpr qint64 ChunkSize = 64 * 1024;

// An empty source is refused before the target is touched: a copy of zero bytes would pass the
// later steps, comparison included, and replace the gunsight with nothing.
void openSource(QFile& file)
{
    OpenForReading(file, FileRole::Sight); // a regular file only: a FIFO or a device is refused
    if (file.size() == 0)
        throw FileFailure(FailureCode::PathFileAccessError, FileRole::Sight, file.fileName(),
                          QStringLiteral("the sight file is empty"));
}

// Looks at the target afresh to name the cause. The folder test comes first, or a write-protected
// folder of that name would be reported as a protected gunsight file.
[[noreturn]] void failToOpenTarget(const QSaveFile& file, const QString& target)
{
    const QFileInfo info(target);
    if (info.isDir())
        throw FileFailure(FailureCode::PathFileAccessError, FileRole::InstalledGunsight, target,
                          QStringLiteral("a folder of that name stands in the way"));
    // The parent folder counts too, since the temporary file is created in it. A target that does
    // not exist is not writable either, hence the exists() test.
    if (!QFileInfo(info.absolutePath()).isWritable() || (info.exists() && !info.isWritable()))
        throw FileFailure(FailureCode::PermissionDenied, FileRole::InstalledGunsight, target,
                          QStringLiteral("the simulator's folder or its gunsight file is "
                                         "write-protected"));
    throw FileFailure(FailureCode::PathFileAccessError, FileRole::InstalledGunsight, target,
                      QStringLiteral("the new gunsight file cannot be written there (%1)")
                          .arg(file.errorString()));
}

// Ends the copy before anything replaces the target. The reason is read first: cancelling
// puts Qt's own words in its place.
[[noreturn]] void abandon(QSaveFile& out, FailureCode code, const QString& path, FileRole role,
                          const QString& what, const QString& reason)
{
    const QString because = reason.isEmpty() ? what : QStringLiteral("%1 (%2)").arg(what, reason);
    out.cancelWriting();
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

void compareWithSource(QSaveFile& out, QFile& in, const QString& target)
{
    const QString differs = QStringLiteral("the new gunsight file, read back, differs from the "
                                           "sight file");
    QFile written;
    if (!OpenReadBack(written, out))
        abandon(out, FailureCode::DeviceIOError, target, FileRole::InstalledGunsight,
                QStringLiteral("the new gunsight file cannot be read back"), systemReason(written));
    // The copy left the source at its end, so without this the first read would return nothing.
    if (!in.seek(0))
        abandon(out, FailureCode::DeviceIOError, in.fileName(), FileRole::Sight,
                QStringLiteral("the sight file cannot be read again"), systemReason(in));
    for (;;) {
        const QByteArray want = in.read(ChunkSize);
        // read() returns an empty array both on failure and at the end of the file; only the error
        // tells them apart.
        if (in.error() != QFileDevice::NoError)
            abandon(out, FailureCode::DeviceIOError, in.fileName(), FileRole::Sight,
                    QStringLiteral("the sight file cannot be read again"), in.errorString());
        const QByteArray got = written.read(ChunkSize);
        if (written.error() != QFileDevice::NoError)
            abandon(out, FailureCode::DeviceIOError, target, FileRole::InstalledGunsight,
                    QStringLiteral("the new gunsight file cannot be read back"),
                    written.errorString());
        // Lengths are compared along with bytes, so a copy that is too short or too long fails
        // here as well.
        if (want != got)
            abandon(out, FailureCode::DeviceIOError, target, FileRole::InstalledGunsight, differs,
                    {});
        // Both pieces are equal by now, so an empty one means that both files ended at the same
        // byte.
        if (want.isEmpty())
            return;
    }
}

} // namespace

void InstallGunsight(const QString& source, const QString& target, const ChunkWriter& write)
{
    QFile in(source);
    openSource(in);
    QSaveFile out(target);
    // A rename would replace even a write-protected gunsight file; respect the protection.
    // Unbuffered: each write reaches the system at once and fails with the system's reason,
    // rather than inside commit(), which in Qt 6.4 renames over the target even then.
    const QFileInfo existing(target);
    // A protected target stops the test before open(), so no temporary file is made for it. A
    // folder is left for open() to fail on.
    if ((existing.exists() && !existing.isDir() && !existing.isWritable()) ||
        !out.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        failToOpenTarget(out, target);

    const QString writing = QStringLiteral("writing the new gunsight file failed");
    QByteArray chunk(ChunkSize, Qt::Uninitialized);
    for (;;) {
        const qint64 n = in.read(chunk.data(), ChunkSize);
        if (n < 0)
            abandon(out, FailureCode::DeviceIOError, source, FileRole::Sight,
                    QStringLiteral("the sight file cannot be read"), in.errorString());
        if (n == 0)
            break;
        // A write may take less than it was given: if 40000 of 65536 bytes go out, the next round
        // offers the remaining 25536.
        for (qint64 done = 0; done < n;) {
            const QByteArrayView rest(chunk.constData() + done, n - done);
            const qint64 written = write ? write(out, rest) : writeChunk(out, rest);
            // A count of 0 would offer the same piece for ever, and one above the piece's size
            // would skip bytes never written.
            if (written <= 0 || written > rest.size())
                abandon(out, FailureCode::DeviceIOError, target, FileRole::InstalledGunsight,
                        writing, systemReason(out));
            done += written;
        }
    }
    if (!out.flush())
        abandon(out, FailureCode::DeviceIOError, target, FileRole::InstalledGunsight, writing,
                out.errorString());
    // commit() syncs too, but does not say when that fails.
    if (const QString reason = SyncToDisk(out); !reason.isEmpty())
        abandon(out, FailureCode::DeviceIOError, target, FileRole::InstalledGunsight,
                QStringLiteral("the new gunsight file cannot be saved to the disk"), reason);
    compareWithSource(out, in, target);
    // commit() ends the save even when it fails, so there is nothing left for abandon() to cancel.
    if (!out.commit())
        throw FileFailure(FailureCode::PathFileAccessError, FileRole::InstalledGunsight, target,
                          QStringLiteral("the old gunsight file could not be replaced; the "
                                         "simulator may be holding it (%1)")
                              .arg(out.errorString()));
}
