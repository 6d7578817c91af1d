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
        return LastSystemError();
    QString reason = ::FlushFileBuffers(file) ? QString() : LastSystemError();
    if (!::CloseHandle(file) && reason.isEmpty())
        reason = LastSystemError();
    return reason;
}

} // namespace

QString LastSystemError()
{
    return qt_error_string(int(::GetLastError()));
}

FailureCode KindOfLastSystemError(FailureCode otherwise)
{
    switch (::GetLastError()) {
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
        return FailureCode::DiskFull;
    case ERROR_FILE_TOO_LARGE:
        return FailureCode::Overflow;
    case ERROR_WRITE_PROTECT:
        return FailureCode::DeviceUnavailable;
    default:
        return otherwise;
    }
}

void ClearLastSystemError()
{
    ::SetLastError(ERROR_SUCCESS);
}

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

bool WindowsReadOnly(const TargetPlace&)
{
    // MayWrite tells: a file's read-only attribute is what makes it not writable here.
    return false;
}

bool MayWrite(const OpenFolder& folder, const QString& name)
{
    // A folder's read-only attribute says nothing on Windows; only a file's does.
    if (name == u".")
        return true;
    return QFileInfo(QDir(folder.path()).filePath(name)).isWritable();
}

QString WrittenFile::create()
{
    // Opened from its creation (without FILE_SHARE_DELETE): nobody can delete it meanwhile.
    for (int attempt = 0; attempt < NameAttempts; ++attempt) {
        name_ = LeftoverName(place_.name, qint64(::GetCurrentProcessId()));
        file_.setFileName(inFolder(place_, name_));
        if (file_.open(QIODevice::ReadWrite | QIODevice::NewOnly | QIODevice::Unbuffered))
            return {};
        if (!QFileInfo::exists(file_.fileName()))
            break;
    }
    name_.clear();
    return file_.errorString();
}

QString WrittenFile::keepOwnerAndMode()
{
    // The new file is made by the user who replaces the old one, as Windows makes every file;
    // a read-only gunsight file is refused before anything is written.
    return {};
}

QString WrittenFile::syncToDisk()
{
    const auto handle = reinterpret_cast<HANDLE>(::_get_osfhandle(file_.handle()));
    if (handle == INVALID_HANDLE_VALUE)
        return QStringLiteral("the file has no handle to write through");
    return ::FlushFileBuffers(handle) ? QString() : LastSystemError();
}

void WrittenFile::dropCachedPages()
{
    // Windows drops no pages of a file opened through its cache: the read-back reads the cache.
}

bool WrittenFile::openReadBack(QFile& reader)
{
    const int descriptor = file_.handle();
    // The runtime may have made the descriptor in text mode, which would read CR LF as LF.
    return descriptor >= 0 && ::_setmode(descriptor, _O_BINARY) != -1 &&
           reader.open(descriptor, QIODevice::ReadOnly, QFileDevice::DontCloseHandle) &&
           reader.seek(0);
}

Replacement WrittenFile::replaceTarget()
{
    // Whatever comes of it, this object has nothing left to remove afterwards.
    done_ = true;
    Replacement result;
    const TargetPlace& place = place_;
    // Windows renames no file that is open without FILE_SHARE_DELETE.
    file_.close();
    // Windows promises that MOVEFILE_WRITE_THROUGH flushes a move made as a copy and a delete;
    // of a rename within one folder, which this is, it promises nothing of the kind, and no
    // other call is documented to make one durable. So the file is flushed once more under its
    // new name, and the installation is called safe only when that succeeds.
    const std::wstring from = nativePath(inFolder(place, name_));
    const QString target = inFolder(place, place.name);
    if (!::MoveFileExW(from.c_str(), nativePath(target).c_str(),
                       MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        // On Windows a running simulator holds its gunsight file open, and then no rename may
        // replace it.
        result.failure =
            QStringLiteral("%1; the simulator may be holding it").arg(LastSystemError());
        ::DeleteFileW(from.c_str());
        return result;
    }
    result.notSynced = flushUnderName(target);
    return result;
}

void WrittenFile::discard()
{
    done_ = true;
    // Closed first: Windows deletes no file that is open. Until then nobody could delete it, so
    // its name is still its own.
    file_.close();
    if (!name_.isEmpty())
        ::DeleteFileW(nativePath(inFolder(place_, name_)).c_str());
}
