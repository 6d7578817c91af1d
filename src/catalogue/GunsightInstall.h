#pragma once

#include <QByteArrayView>
#include <QString>

#include <functional>

class QIODevice;

// Writes one chunk of the copy and returns the bytes written, or -1; the copy's only write.
using ChunkWriter = std::function<qint64(QIODevice& target, QByteArrayView chunk)>;

// Copies the sight file over the target, byte for byte. The new content goes to a temporary
// file beside the target that replaces it in one rename, so a copy that fails at any point
// leaves the old target as it was and no temporary file behind. The target is then read back
// and compared with the source. Throws FileFailure.
void InstallGunsight(const QString& source, const QString& target, const ChunkWriter& write = {});
