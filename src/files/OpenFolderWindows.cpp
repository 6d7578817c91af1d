#include "OpenFolder.h"

#include "WindowsFileNames.h"

#include <QDir>

#include <fcntl.h>
#include <io.h>
#include <utility>
#include <windows.h>

// Windows opens no folder to look into it the way POSIX does: a folder here is its path, and
// the system resolves what lies below it when each entry is looked at or opened. What cannot
// be swapped is the file that is read: it is opened first, and its handle is looked at.

namespace
{

QString systemReason(DWORD error)
{
    return qt_error_string(int(error));
}

bool meansMissing(DWORD error)
{
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ||
           error == ERROR_BAD_NETPATH || error == ERROR_INVALID_NAME || error == ERROR_DIRECTORY;
}

std::wstring nativePath(const QString& path)
{
    return QDir::toNativeSeparators(path).toStdWString();
}

QString below(const QString& folder, const QString& name)
{
    if (folder.endsWith(u'\\') || folder.endsWith(u'/'))
        return folder + name;
    return folder + u'\\' + name;
}

FolderEntry entryAt(const QString& path)
{
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!GetFileAttributesExW(nativePath(path).c_str(), GetFileExInfoStandard, &data)) {
        const DWORD error = GetLastError();
        if (meansMissing(error))
            return {FolderEntry::Missing, {}};
        return {FolderEntry::Refused, systemReason(error)};
    }
    if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
        return {FolderEntry::Folder, {}};
    if (data.dwFileAttributes & FILE_ATTRIBUTE_DEVICE)
        return {FolderEntry::Other, QStringLiteral("a device")};
    return {FolderEntry::RegularFile, {}};
}

// Opened for reading, sharing everything (the simulator may hold a file), and then asked what
// it is: a name such as "CON" or "AUX" opens a device in every folder, a pipe is no disk file.
std::shared_ptr<OpenedFile> openRegular(const QString& path, FolderEntry& entry)
{
    const HANDLE handle = CreateFileW(nativePath(path).c_str(), GENERIC_READ,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        if (meansMissing(error))
            entry = {FolderEntry::Missing, {}};
        else if (error == ERROR_ACCESS_DENIED && entryAt(path).kind == FolderEntry::Folder)
            entry = {FolderEntry::Folder, {}};
        else
            entry = {FolderEntry::Refused, systemReason(error)};
        return {};
    }
    const DWORD type = GetFileType(handle);
    BY_HANDLE_FILE_INFORMATION info;
    if (type != FILE_TYPE_DISK) {
        entry = {FolderEntry::Other,
                 type == FILE_TYPE_PIPE ? QStringLiteral("a FIFO") : QStringLiteral("a device")};
    } else if (!GetFileInformationByHandle(handle, &info)) {
        entry = {FolderEntry::Refused, systemReason(GetLastError())};
    } else if (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
        entry = {FolderEntry::Folder, {}};
    } else {
        const int descriptor = _open_osfhandle(intptr_t(handle), _O_RDONLY | _O_BINARY);
        if (descriptor >= 0) {
            entry = {FolderEntry::RegularFile, {}};
            return std::make_shared<OpenedFile>(descriptor);
        }
        entry = {FolderEntry::Refused, qt_error_string(errno)};
    }
    CloseHandle(handle);
    return {};
}

} // namespace

OpenedFile::~OpenedFile()
{
    _close(descriptor_);
}

int OpenedFile::duplicate() const
{
    const int descriptor = _dup(descriptor_);
    if (descriptor >= 0 && _lseeki64(descriptor, 0, SEEK_SET) != 0) {
        _close(descriptor);
        return -1;
    }
    return descriptor;
}

OpenFolder::OpenFolder() = default;
OpenFolder::~OpenFolder() = default;
OpenFolder::OpenFolder(OpenFolder&& other) noexcept
    : path_(std::move(other.path_)), descriptor_(std::exchange(other.descriptor_, -1))
{
}
OpenFolder& OpenFolder::operator=(OpenFolder&& other) noexcept
{
    path_ = std::move(other.path_);
    descriptor_ = std::exchange(other.descriptor_, -1);
    return *this;
}

OpenFolder OpenFolder::atPath(const QString& path, FolderEntry& entry)
{
    entry = entryAt(path);
    if (entry.kind != FolderEntry::Folder)
        return {};
    return {path, -1};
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
    return entryAt(below(path_, name));
}

OpenFolder OpenFolder::folder(const QString& name, FolderEntry& entry) const
{
    return atPath(below(path_, name), entry);
}

OpenFolder OpenFolder::followed(const QString& path, FolderEntry& entry) const
{
    return atPath(QDir::isAbsolutePath(path) ? path : below(path_, path), entry);
}

OpenFolder OpenFolder::parent(FolderEntry& entry) const
{
    return followed(QStringLiteral(".."), entry);
}

std::shared_ptr<OpenedFile> OpenFolder::file(const QString& name, FolderEntry& entry) const
{
    return openRegular(below(path_, name), entry);
}

QString OpenFolder::nameOf(const QString& name) const
{
    WIN32_FIND_DATAW found;
    const HANDLE search = FindFirstFileW(nativePath(below(path_, name)).c_str(), &found);
    if (search == INVALID_HANDLE_VALUE)
        return name;
    FindClose(search);
    return QString::fromWCharArray(found.cFileName);
}

std::optional<QStringList> OpenFolder::names(QString& reason) const
{
    WIN32_FIND_DATAW found;
    const HANDLE search =
        FindFirstFileW(nativePath(below(path_, QStringLiteral("*"))).c_str(), &found);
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

std::shared_ptr<OpenedFile> OpenRegularFile(const QString& path, FolderEntry& entry)
{
    return openRegular(path, entry);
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
