#include "WrittenFile.h"

#include <QFile>

#include <fcntl.h>
#include <io.h>
#include <windows.h>

// handle() is a C runtime descriptor that Qt makes for the file's Windows handle on request.

QString SyncToDisk(QFileDevice& written)
{
    const auto handle = reinterpret_cast<HANDLE>(::_get_osfhandle(written.handle()));
    if (handle == INVALID_HANDLE_VALUE)
        return QStringLiteral("the file has no handle to write through");
    return ::FlushFileBuffers(handle) ? QString() : qt_error_string(int(::GetLastError()));
}

bool OpenReadBack(QFile& reader, QFileDevice& written)
{
    const int descriptor = written.handle();
    // The runtime may have made the descriptor in text mode, which would read CR LF as LF.
    return descriptor >= 0 && ::_setmode(descriptor, _O_BINARY) != -1 &&
           reader.open(descriptor, QIODevice::ReadOnly, QFileDevice::DontCloseHandle) &&
           reader.seek(0);
}
