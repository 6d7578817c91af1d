#include "OpenFolder.h"

#include "NameResolver.h"
#include "WindowsFileNames.h"

#include <QDir>

#include <fcntl.h>
#include <io.h>
#include <utility>
#include <windows.h>

// Windows opens no folder to look into it the way POSIX does: a folder here is its path, and
// the system resolves what lies below it when each entry is looked at or opened. What cannot
// be swapped is the file that is read: it is looked at through a handle first, and opened for
// reading through that handle.

// The one door to OpenedFile's constructor: only a handle this file's code asked about, and
// found to be a disk file and no folder, becomes one.
class OpenedFileMaker
{
public:
    static std::shared_ptr<OpenedFile> make(int descriptor)
    {
        return std::shared_ptr<OpenedFile>(new OpenedFile(descriptor));
    }
};

namespace
{

QString systemReason(DWORD error)
{
    return qt_error_string(int(error));
}

bool meansMissing(DWORD error)
{
    // Any error outside this list is reported as Refused, so a caller can tell an absent entry
    // from one that could not be examined.
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ||
           error == ERROR_BAD_NETPATH || error == ERROR_INVALID_NAME || error == ERROR_DIRECTORY;
}

std::wstring nativePath(const QString& path)
{
    return QDir::toNativeSeparators(path).toStdWString();
}

// What the entry at `path` is, itself: the attributes of a link (a symbolic link, a junction or
// any other reparse point) are its own, not those of what it leads to.
FolderEntry entryAt(const QString& path)
{
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!GetFileAttributesExW(nativePath(path).c_str(), GetFileExInfoStandard, &data)) {
        const DWORD error = GetLastError();
        if (meansMissing(error))
            return {FolderEntry::Missing, {}};
        return {FolderEntry::Refused, systemReason(error)};
    }
    FolderEntry entry;
    if (data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)
        entry = {FolderEntry::Link, {}}; // its owner and text untold: never followed
    else if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
        entry = {FolderEntry::Folder, {}};
    else if (data.dwFileAttributes & FILE_ATTRIBUTE_DEVICE)
        entry = {FolderEntry::Other, QStringLiteral("a device")};
    else
        entry = {FolderEntry::RegularFile, {}};
    entry.identity.readOnly = (data.dwFileAttributes & FILE_ATTRIBUTE_READONLY) != 0;
    return entry;
}

// Looked at first through a handle that reads nothing (attributes only), sharing everything (the
// simulator may hold a file), and asked what it is: a name such as "CON" or "AUX" names a device
// in every folder, a pipe is no disk file. Unless `followLinks`, a link is looked at as itself
// and refused as one. Only a disk file that is no folder is then opened for reading, through
// that very handle (ReOpenFile), so that what is read is what was looked at.
std::shared_ptr<OpenedFile> openRegular(const QString& path, FolderEntry& entry, bool followLinks)
{
    const DWORD share = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
    // Backup semantics: a folder is opened too, and then told for one.
    const DWORD flags =
        FILE_FLAG_BACKUP_SEMANTICS | (followLinks ? 0 : FILE_FLAG_OPEN_REPARSE_POINT);
    const HANDLE looked = CreateFileW(nativePath(path).c_str(), FILE_READ_ATTRIBUTES, share,
                                      nullptr, OPEN_EXISTING, flags, nullptr);
    if (looked == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        if (meansMissing(error))
            entry = {FolderEntry::Missing, {}};
        else if (error == ERROR_ACCESS_DENIED && entryAt(path).kind == FolderEntry::Folder)
            entry = {FolderEntry::Folder, {}};
        else
            entry = {FolderEntry::Refused, systemReason(error)};
        return {};
    }
    const DWORD type = GetFileType(looked);
    BY_HANDLE_FILE_INFORMATION info;
    std::shared_ptr<OpenedFile> file;
    if (type != FILE_TYPE_DISK) {
        entry = {FolderEntry::Other,
                 type == FILE_TYPE_PIPE ? QStringLiteral("a FIFO") : QStringLiteral("a device")};
    } else if (!GetFileInformationByHandle(looked, &info)) {
        entry = {FolderEntry::Refused, systemReason(GetLastError())};
    } else if (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) {
        entry = {FolderEntry::Link, {}};
    } else if (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
        entry = {FolderEntry::Folder, {}};
    } else {
        const HANDLE handle = ReOpenFile(looked, GENERIC_READ, share, 0);
        const int descriptor = handle == INVALID_HANDLE_VALUE
                                   ? -1
                                   : _open_osfhandle(intptr_t(handle), _O_RDONLY | _O_BINARY);
        if (descriptor >= 0) {
            entry = {FolderEntry::RegularFile, {}};
            file = OpenedFileMaker::make(descriptor);
        } else if (handle == INVALID_HANDLE_VALUE) {
            entry = {FolderEntry::Refused, systemReason(GetLastError())};
        } else {
            entry = {FolderEntry::Refused, qt_error_string(errno)};
            CloseHandle(handle);
        }
    }
    CloseHandle(looked);
    return file;
}

} // namespace

OpenedFile::~OpenedFile()
{
    // Closes the underlying Windows handle too.
    _close(descriptor_);
}

bool OpenedFile::openInto(QFile& file, QIODevice::OpenMode mode, QString& reason) const
{
    const int descriptor = _dup(descriptor_);
    if (descriptor < 0 || _lseeki64(descriptor, 0, SEEK_SET) != 0) {
        reason = qt_error_string(errno);
        if (descriptor >= 0)
            _close(descriptor);
        return false;
    }
    if (!file.open(descriptor, mode, QFileDevice::AutoCloseHandle)) {
        reason = file.errorString();
        _close(descriptor); // not taken: still this function's
        return false;
    }
    return true;
}

OpenFolder::OpenFolder() = default;
OpenFolder::~OpenFolder() = default;
OpenFolder::OpenFolder(OpenFolder&& other) noexcept
    : path_(std::move(other.path_)), descriptor_(std::exchange(other.descriptor_, -1)),
      identity_(other.identity_), keepsOwners_(other.keepsOwners_)
{
}
OpenFolder& OpenFolder::operator=(OpenFolder&& other) noexcept
{
    path_ = std::move(other.path_);
    descriptor_ = std::exchange(other.descriptor_, -1);
    identity_ = other.identity_;
    keepsOwners_ = other.keepsOwners_;
    return *this;
}

OpenFolder OpenFolder::made(QString path, int, FolderEntry& entry)
{
    OpenFolder folder;
    folder.path_ = std::move(path);
    // Windows tells no owner a POSIX sense of trust could take: no link is followed by it.
    folder.keepsOwners_ = false;
    entry = {FolderEntry::Folder, {}};
    return folder;
}

OpenFolder OpenFolder::atPath(const QString& path, FolderEntry& entry)
{
    // A path given to follow: what it leads to, a link's target among it.
    const std::wstring native = nativePath(path);
    const DWORD attributes = GetFileAttributesW(native.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
        const HANDLE handle =
            CreateFileW(native.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                        nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
        BY_HANDLE_FILE_INFORMATION info;
        const bool folder = handle != INVALID_HANDLE_VALUE &&
                            GetFileInformationByHandle(handle, &info) &&
                            (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY);
        if (handle != INVALID_HANDLE_VALUE)
            CloseHandle(handle);
        if (folder)
            return made(path, -1, entry);
    }
    entry = entryAt(path);
    if (entry.kind != FolderEntry::Folder)
        return {};
    return made(path, -1, entry);
}

OpenFolder OpenFolder::working(const QString& path, FolderEntry& entry)
{
    return atPath(path, entry);
}

OpenFolder OpenFolder::again(const QString& path) const
{
    FolderEntry entry;
    return made(path, -1, entry);
}

bool OpenFolder::onlyPlayerCouldPut(const FolderEntry&) const
{
    return false;
}

bool OpenFolder::playersOwn(const FolderEntry&) const
{
    // Windows tells no count of names here (FileIdentity::names stays 1).
    return true;
}

bool MayWriteEntry(const FolderEntry& entry)
{
    return !entry.identity.readOnly;
}

bool OpenFolder::isOpen() const
{
    return !path_.isEmpty();
}

int OpenFolder::descriptor() const
{
    return -1;
}

FolderEntry OpenFolder::look(const QString& name) const
{
    return entryAt(InFolder(path_, name));
}

OpenFolder OpenFolder::folder(const QString& name, FolderEntry& entry) const
{
    // Entered only as itself: a link (a junction too) is said to be one, not followed.
    entry = entryAt(InFolder(path_, name));
    if (entry.kind != FolderEntry::Folder)
        return {};
    return made(InFolder(path_, name), -1, entry);
}

OpenFolder OpenFolder::followed(const QString& path, FolderEntry& entry) const
{
    return atPath(QDir::isAbsolutePath(path) ? path : InFolder(path_, path), entry);
}

OpenFolder OpenFolder::parent(FolderEntry& entry) const
{
    // The path grows rather than shrinks: "C:\data" becomes "C:\data\..", which the system
    // resolves.
    return followed(QStringLiteral(".."), entry);
}

std::shared_ptr<OpenedFile> OpenFolder::file(const QString& name, FolderEntry& entry) const
{
    return openRegular(InFolder(path_, name), entry, false);
}

QString OpenFolder::nameOf(const QString& name) const
{
    WIN32_FIND_DATAW found;
    const HANDLE search = FindFirstFileW(nativePath(InFolder(path_, name)).c_str(), &found);
    if (search == INVALID_HANDLE_VALUE)
        return name;
    FindClose(search);
    return QString::fromWCharArray(found.cFileName);
}

std::optional<QStringList> OpenFolder::names(QString& reason) const
{
    WIN32_FIND_DATAW found;
    const HANDLE search =
        FindFirstFileW(nativePath(InFolder(path_, QStringLiteral("*"))).c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) {
        reason = systemReason(GetLastError());
        return std::nullopt;
    }
    QStringList names;
    do {
        const QString name = QString::fromWCharArray(found.cFileName);
        if (name != u"." && name != u"..")
            names.append(name);
    } while (FindNextFileW(search, &found));
    const DWORD error = GetLastError();
    FindClose(search);
    if (error != ERROR_NO_MORE_FILES) {
        reason = systemReason(error);
        return std::nullopt;
    }
    return names;
}

std::shared_ptr<OpenedFile> OpenGivenFile(const QString& path, FolderEntry& entry)
{
    return openRegular(path, entry, true);
}

bool FileNamesMayHold(QChar c)
{
    return WindowsFileNamesMayHold(c);
}

bool FileNameEncodable(const QString&)
{
    // Windows keeps names as UTF-16 units, whatever they are.
    return true;
}
