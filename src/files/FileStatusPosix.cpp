/*
 * Answers questions about paths through POSIX calls, with names converted by QFile's encodeName
 * and decodeName. StatusOf sorts the mode that stat reports into a kind, FolderNames reads a
 * folder to its end, and NameInFolder works on the text of the path alone. Failures come back as
 * values with the system's words, not as exceptions.
 */
#include "FileStatus.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <memory>
#include <sys/stat.h>

FileStatus StatusOf(const QString& path)
{
    // stat follows links, so a link to a file counts as a file and a link to nothing as Missing.
    struct stat st;
    if (::stat(QFile::encodeName(path).constData(), &st) != 0) {
        const int error = errno;
        // Only these two mean that nothing is there; any other refusal hides what is.
        if (error == ENOENT || error == ENOTDIR)
            return {FileStatus::Missing, {}};
        return {FileStatus::Refused, qt_error_string(error)};
    }
    if (S_ISREG(st.st_mode))
        return {FileStatus::RegularFile, {}};
    if (S_ISDIR(st.st_mode))
        return {FileStatus::Folder, {}};
    const char* what = S_ISFIFO(st.st_mode)                         ? "a FIFO"
                       : S_ISSOCK(st.st_mode)                       ? "a socket"
                       : S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode) ? "a device"
                                                                    : "no ordinary file";
    return {FileStatus::Other, QString::fromLatin1(what)};
}

std::optional<QStringList> FolderNames(const QString& folder, QString& reason)
{
    const std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(QFile::encodeName(folder).constData()),
                                                  ::closedir);
    if (!dir) {
        reason = qt_error_string(errno);
        return std::nullopt;
    }
    QStringList names;
    for (;;) {
        // readdir returns null both at the end and on failure, and leaves errno alone at the end.
        // Clearing it before each call lets the check after the loop tell the two apart.
        errno = 0;
        const dirent* entry = ::readdir(dir.get());
        if (!entry)
            break;
        const char* name = entry->d_name;
        if (std::strcmp(name, ".") != 0 && std::strcmp(name, "..") != 0)
            names.append(QFile::decodeName(name));
    }
    // A listing that broke off is dropped whole, so a partial one never passes for the full
    // folder.
    if (errno != 0) {
        reason = qt_error_string(errno);
        return std::nullopt;
    }
    return names;
}

QString NameInFolder(const QString& path)
{
    // Asked by its exact name, a case-sensitive system finds only that name.
    return path.mid(path.lastIndexOf(u'/') + 1);
}
