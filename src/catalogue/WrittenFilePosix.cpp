/*
 * Syncs a file and reads it back through the descriptor it already has.
 */
#include "WrittenFile.h"

#include <QFile>

#include <cerrno>
#include <unistd.h>

QString SyncToDisk(QFileDevice& written)
{
    int result;
    // A signal can interrupt fsync; EINTR then means try again, not failure.
    do
        result = ::fsync(written.handle());
    while (result != 0 && errno == EINTR);
    return result == 0 ? QString() : qt_error_string(errno);
}

bool OpenReadBack(QFile& reader, QFileDevice& written)
{
    return reader.open(written.handle(), QIODevice::ReadOnly, QFileDevice::DontCloseHandle) &&
           reader.seek(0);
}
