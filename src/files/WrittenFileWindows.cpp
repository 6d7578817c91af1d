#include "WrittenFile.h"

#include "NameResolver.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
#include <io.h>
#include <windows.h>

// handle() is a C runtime descriptor that Qt makes for the file's Windows handle on request.
// Qt opens files without FILE_SHARE_DELETE, so a file that an installation holds open cannot
// be deleted by another.

namespace
{

QString lastError()
{
    return qt_error_string(int(::GetLastError()));
}

std::wstring nativePath(const QString& path)
{
    return QDir::toNativeSeparators(path).toStdWString();
}

QString inFolder(const TargetPlace& place, const QString& name)
{
    return InFolder(place.folder.path(), name);
}

// Flushes the file at `path` through a handle of its own; returns the system's reason when that
// fails, else "". FlushFileBuffers wants a handle that may write. Every kind of sharing is
// allowed, so that no program opening the file meanwhile is kept out by this one.
QString flushUnderName(const QString& path)
{
    const HANDLE file = ::CreateFileW(nativePath(path).c_str(), GENERIC_WRITE,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return lastError();
    QString reason = ::FlushFileBuffers(file) ? QString() : lastError();
    if (!::CloseHandle(file) && reason.isEmpty())
        reason = lastError();
    return reason;
}

} // namespace

bool ProcessRuns(qint64 pid)
{
    if (pid == qint64(::GetCurrentProcessId()))
        return false;
    const HANDLE process = ::OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, DWORD(pid));
    if (!process)
        return ::GetLastError() == ERROR_ACCESS_DENIED; // there, but another user's
    DWORD status = 0;
    const bool running = ::GetExitCodeProcess(process, &status) && status == STILL_ACTIVE;
    ::CloseHandle(process);
    return running;
}

void RemoveLeftovers(const TargetPlace& place)
{
    // A file still open, in this or another installation, refuses to be deleted.
    for (const QString& leftover : LeftoversOfEndedProcesses(place.folder, place.name))
        ::DeleteFileW(nativePath(inFolder(place, leftover)).c_str());
}

bool MayWrite(const OpenFolder& folder, const QString& name)
{
    // A folder's read-only attribute says nothing on Windows; only a file's does.
    if (name == u".")
        return true;
    return QFileInfo(QDir(folder.path()).filePath(name)).isWritable();
}

QString CreateBeside(QFile& file, const TargetPlace& place, QString& name)
{
    // Opened from its creation (without FILE_SHARE_DELETE): nobody can delete it meanwhile.
    for (int attempt = 0; attempt < 16; ++attempt) {
        name = LeftoverName(place.name, qint64(::GetCurrentProcessId()));
        file.setFileName(inFolder(place, name));
        if (file.open(QIODevice::ReadWrite | QIODevice::NewOnly | QIODevice::Unbuffered))
            return {};
        if (!QFileInfo::exists(file.fileName()))
            break;
    }
    name.clear();
    return file.errorString();
}

QString KeepOwnerAndMode(QFileDevice&, const TargetPlace&)
{
    // The new file is made by the user who replaces the old one, as Windows makes every file;
    // a read-only gunsight file is refused before anything is written.
    return {};
}

QString SyncToDisk(QFileDevice& written)
{
    const auto handle = reinterpret_cast<HANDLE>(::_get_osfhandle(written.handle()));
    if (handle == INVALID_HANDLE_VALUE)
        return QStringLiteral("the file has no handle to write through");
    return ::FlushFileBuffers(handle) ? QString() : lastError();
}

void DropCachedPages(QFileDevice&)
{
    // Windows drops no pages of a file opened through its cache: the read-back reads the cache.
}

bool OpenReadBack(QFile& reader, QFileDevice& written)
{
    const int descriptor = written.handle();
    // The runtime may have made the descriptor in text mode, which would read CR LF as LF.
    return descriptor >= 0 && ::_setmode(descriptor, _O_BINARY) != -1 &&
           reader.open(descriptor, QIODevice::ReadOnly, QFileDevice::DontCloseHandle) &&
           reader.seek(0);
}

Replacement ReplaceTarget(QFile& written, const QString& name, const TargetPlace& place)
{
    Replacement result;
    // Windows renames no file that is open without FILE_SHARE_DELETE.
    written.close();
    // Windows promises that MOVEFILE_WRITE_THROUGH flushes a move made as a copy and a delete;
    // of a rename within one folder, which this is, it promises nothing of the kind, and no
    // other call is documented to make one durable. So the file is flushed once more under its
    // new name, and the installation is called safe only when that succeeds.
    const std::wstring from = nativePath(inFolder(place, name));
    const QString target = inFolder(place, place.name);
    if (!::MoveFileExW(from.c_str(), nativePath(target).c_str(),
                       MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        // On Windows a running simulator holds its gunsight file open, and then no rename may
        // replace it.
        result.failure = QStringLiteral("%1; the simulator may be holding it").arg(lastError());
        ::DeleteFileW(from.c_str());
        return result;
    }
    result.notSynced = flushUnderName(target);
    return result;
}

void Discard(QFile& written, const QString& name, const TargetPlace& place)
{
    written.close();
    if (!name.isEmpty())
        ::DeleteFileW(nativePath(inFolder(place, name)).c_str());
}
