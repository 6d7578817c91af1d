#pragma once

#include <QByteArrayView>
#include <QString>

#include <functional>

class QIODevice;

// Writes one piece of the copy and returns the bytes written (a short count is retried with
// the rest), or -1; the copy's only write.
using ChunkWriter = std::function<qint64(QIODevice& target, QByteArrayView chunk)>;

// Copies the sight file over the target, byte for byte. The new content goes to a temporary
// file beside the target; only when every write has succeeded, the file is synced to the disk
// and its bytes read back equal the sight file's does it replace the target, in one rename.
// So whatever fails, at whatever byte, the target holds its old bytes or the new ones, and no
// temporary file is left behind. Throws FileFailure: its reason is the system's where the
// system gave one.
void InstallGunsight(const QString& source, const QString& target, const ChunkWriter& write = {});
