#include "GunsightInstall.h"

#include "FileFailure.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace
{

constexpr qint64 ChunkSize = 64 * 1024;

void openSource(QFile& file)
{
    const QString source = file.fileName();
    if (!file.open(QIODevice::ReadOnly)) {
        if (!QFileInfo::exists(source))
            throw FileFailure(FailureCode::FileNotFound, source,
                              QStringLiteral("the sight file does not exist"));
        throw FileFailure(FailureCode::PathFileAccessError, source, file.errorString());
    }
}

[[noreturn]] void failToOpenTarget(const QSaveFile& file, const QString& target)
{
    const QFileInfo info(target);
    if (info.isDir())
        throw FileFailure(FailureCode::PathFileAccessError, target,
                          QStringLiteral("a folder of that name stands in the way"));
    if (!QFileInfo(info.absolutePath()).isWritable() || (info.exists() && !info.isWritable()))
        throw FileFailure(FailureCode::PermissionDenied, target,
                          QStringLiteral("the simulator's folder or its gunsight file is "
                                         "write-protected"));
    throw FileFailure(FailureCode::PathFileAccessError, target,
                      QStringLiteral("the new gunsight file cannot be written there (%1)")
                          .arg(file.errorString()));
}

qint64 writeChunk(QIODevice& target, QByteArrayView chunk)
{
    return target.write(chunk.data(), chunk.size());
}

void verifyCopy(const QString& source, const QString& target)
{
    QFile expected(source);
    openSource(expected);
    QFile written(target);
    if (!written.open(QIODevice::ReadOnly))
        throw FileFailure(FailureCode::DeviceIOError, target,
                          QStringLiteral("the installed file cannot be read back (%1)")
                              .arg(written.errorString()));
    for (;;) {
        const QByteArray want = expected.read(ChunkSize);
        const QByteArray got = written.read(ChunkSize);
        if (want != got)
            throw FileFailure(FailureCode::DeviceIOError, target,
                              QStringLiteral("the installed file differs from the sight file"));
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
    const QFileInfo existing(target);
    if ((existing.exists() && !existing.isDir() && !existing.isWritable()) ||
        !out.open(QIODevice::WriteOnly))
        failToOpenTarget(out, target);

    QByteArray chunk(ChunkSize, Qt::Uninitialized);
    for (;;) {
        const qint64 n = in.read(chunk.data(), ChunkSize);
        if (n < 0) {
            out.cancelWriting();
            throw FileFailure(FailureCode::DeviceIOError, source, in.errorString());
        }
        if (n == 0)
            break;
        const QByteArrayView piece(chunk.constData(), n);
        if ((write ? write(out, piece) : writeChunk(out, piece)) != n) {
            // QSaveFile would otherwise rename whatever reached it over the target.
            out.cancelWriting();
            throw FileFailure(
                FailureCode::DeviceIOError, target,
                QStringLiteral("writing the new gunsight failed (%1)").arg(out.errorString()));
        }
    }
    if (!out.commit())
        throw FileFailure(FailureCode::PathFileAccessError, target,
                          QStringLiteral("the old gunsight file could not be replaced; the "
                                         "simulator may be holding it (%1)")
                              .arg(out.errorString()));
    verifyCopy(source, target);
}
