/*
 * Answers the same questions through the Win32 API, with paths turned to native separators and
 * wide strings first. StatusOf goes by the attributes, and opens a handle only for what they show
 * as neither folder nor device. FolderNames and NameInFolder both use the find functions, one with
 * a wildcard and one with the path itself. Error codes pass through meansMissing, in StatusOf, and
 * systemReason, which words them.
 */
#include "FileStatus.h"

#include <QDir>
#include <QFileInfo>

#include <windows.h>

namespace
{
QString systemReason(DWORD error)
{
    // FormatMessageW allocates the text itself, so it must be released with LocalFree, which
    // accepts the null left when no message was found. The system's messages end in a line break,
    // which trimmed() removes.
    wchar_t* text = nullptr;
    const DWORD size = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, error, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    QString reason = size > 0 ? QString::fromWCharArray(text, int(size)).trimmed()
                              : QStringLiteral("system error %1").arg(error);
    LocalFree(text);
    return reason;
}

bool meansMissing(DWORD error)
{
    // Codes for a bad path, share or name count as missing too, since nothing can stand under such
    // a name. Any other code, such as access denied, becomes Refused in StatusOf.
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ||
           error == ERROR_BAD_NETPATH || error == ERROR_INVALID_NAME || error == ERROR_DIRECTORY;
}
} // namespace

FileStatus StatusOf(const QString& path)
{
    const std::wstring native = QDir::toNativeSeparators(path).toStdWString();
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!GetFileAttributesExW(native.c_str(), GetFileExInfoStandard, &data)) {
        const DWORD error = GetLastError();
        if (meansMissing(error))
            return {FileStatus::Missing, {}};
        return {FileStatus::Refused, systemReason(error)};
    }
    if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
        return {FileStatus::Folder, {}};
    if (data.dwFileAttributes & FILE_ATTRIBUTE_DEVICE)
        return {FileStatus::Other, QStringLiteral("a device")};
    // Opened without asking for any access, which waits for nothing, to ask what it is: a
    // name such as "CON" or "NUL" is a device in every folder, and a pipe is no disk file.
    const HANDLE handle =
        CreateFileW(native.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    // Without a handle the attributes alone decide, and the answer stays RegularFile.
    if (handle != INVALID_HANDLE_VALUE) {
        const DWORD type = GetFileType(handle);
        CloseHandle(handle);
        if (type == FILE_TYPE_PIPE)
            return {FileStatus::Other, QStringLiteral("a FIFO")};
        if (type != FILE_TYPE_DISK)
            return {FileStatus::Other, QStringLiteral("a device")};
    }
    return {FileStatus::RegularFile, {}};
}

std::optional<QStringList> FolderNames(const QString& folder, QString& reason)
{
    // The find functions take a pattern, not a folder: "C:/Sights" becomes "C:\Sights\*".
    const std::wstring pattern =
        QDir::toNativeSeparators(folder + QStringLiteral("/*")).toStdWString();
    WIN32_FIND_DATAW found;
    const HANDLE search = FindFirstFileW(pattern.c_str(), &found);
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
    // Read before FindClose, which could replace it. The loop ends on any failure, and only
    // ERROR_NO_MORE_FILES means that the list is complete.
    const DWORD error = GetLastError();
    FindClose(search);
    if (error != ERROR_NO_MORE_FILES) {
        reason = systemReason(error);
        return std::nullopt;
    }
    return names;
}

QString NameInFolder(const QString& path)
{
    const std::wstring native = QDir::toNativeSeparators(path).toStdWString();
    WIN32_FIND_DATAW found;
    // The search returns the name as the folder stores it, not as it was asked for. If it finds
    // nothing, the last part of the given path serves instead.
    const HANDLE search = FindFirstFileW(native.c_str(), &found);
    if (search == INVALID_HANDLE_VALUE)
        return QFileInfo(path).fileName();
    FindClose(search);
    return QString::fromWCharArray(found.cFileName);
}
