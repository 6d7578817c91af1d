#include "OpenFolder.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

// The one door to OpenedFile's constructor: only a descriptor this file's code looked at, and
// found to be a regular file, becomes one.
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

QString below(const QString& folder, const QString& name)
{
    return folder.endsWith(u'/') ? folder + name : folder + u'/' + name;
}

// Only these two mean that nothing is there; any other refusal hides what is.
FolderEntry failed(int error)
{
    if (error == ENOENT || error == ENOTDIR)
        return {FolderEntry::Missing, {}};
    return {FolderEntry::Refused, qt_error_string(error)};
}

FolderEntry entryOf(const struct stat& st)
{
    if (S_ISREG(st.st_mode))
        return {FolderEntry::RegularFile, {}};
    if (S_ISDIR(st.st_mode))
        return {FolderEntry::Folder, {}};
    if (S_ISLNK(st.st_mode))
        return {FolderEntry::Link, {}};
    const char* what = S_ISFIFO(st.st_mode)                         ? "a FIFO"
                       : S_ISSOCK(st.st_mode)                       ? "a socket"
                       : S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode) ? "a device"
                                                                    : "no ordinary file";
    return {FolderEntry::Other, QString::fromLatin1(what)};
}

FileIdentity identityOf(const struct stat& st)
{
    return {quint64(st.st_dev),      quint64(st.st_ino),   st.st_uid, st.st_gid,
            uint(st.st_mode & 0777), quint64(st.st_nlink), true};
}

// An entry looked at through a descriptor of its own that follows no link, so that a link's
// owner and its text are those of one and the same link, whatever is renamed into its place
// meanwhile.
FolderEntry lookAt(int folder, const QByteArray& name)
{
    const int fd = ::openat(folder, name.constData(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return failed(errno);
    struct stat st {
    };
    FolderEntry entry;
    if (::fstat(fd, &st) != 0) {
        entry = failed(errno);
    } else {
        entry = entryOf(st);
        entry.identity = identityOf(st);
        if (entry.kind == FolderEntry::Link) {
            entry.ownLink = st.st_uid == ::geteuid();
            QByteArray text(PATH_MAX, Qt::Uninitialized);
            const ssize_t n = ::readlinkat(fd, "", text.data(), size_t(text.size()));
            if (n < 0 || n >= text.size())
                entry = {FolderEntry::Refused, qt_error_string(n < 0 ? errno : ENAMETOOLONG)};
            else
                entry.linkTarget = QFile::decodeName(text.left(n));
        }
    }
    ::close(fd);
    return entry;
}

// Opens the file that `looked` (O_PATH) is, for reading, through the look itself: the system's
// link /proc/self/fd/N leads to that very file, whatever its name stands for meanwhile, and is
// opened with the file's own permissions checked. Without waiting: the file is known to be
// regular, but a lease another process holds on it could still make an open wait.
int reopened(int looked)
{
    const QByteArray self = "/proc/self/fd/" + QByteArray::number(looked);
    return ::open(self.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
}

// Looks at `looked`, a descriptor opened with O_PATH that reads nothing, and only when it is a
// regular file opens that file for reading through it and keeps it: a FIFO, a device or a
// socket is never opened (opening some devices acts by itself; opening a FIFO waits), and what
// is read is what was looked at. Takes `looked` and closes it.
std::shared_ptr<OpenedFile> keepRegularFile(int looked, FolderEntry& entry)
{
    if (looked < 0) {
        entry = failed(errno);
        return {};
    }
    struct stat st {
    };
    if (::fstat(looked, &st) != 0) {
        entry = failed(errno);
        ::close(looked);
        return {};
    }
    entry = entryOf(st);
    entry.identity = identityOf(st);
    if (entry.kind != FolderEntry::RegularFile) {
        ::close(looked);
        return {};
    }
    const int fd = reopened(looked);
    const int error = errno;
    ::close(looked);
    if (fd < 0) {
        // The file was there when it was looked at, and the look holds it: "no such file" from
        // this open can only mean that /proc is missing. Any other refusal is the system's own
        // (no read permission).
        entry = {FolderEntry::Refused,
                 error == ENOENT ? QStringLiteral("the system's /proc, through which the file "
                                                  "looked at is opened, is not mounted")
                                 : qt_error_string(error)};
        return {};
    }
    struct stat opened {
    };
    const int flags = ::fcntl(fd, F_GETFL);
    if (::fstat(fd, &opened) != 0 || flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
        entry = {FolderEntry::Refused, qt_error_string(errno)};
        ::close(fd);
        return {};
    }
    if (opened.st_dev != st.st_dev || opened.st_ino != st.st_ino) {
        entry = {FolderEntry::Refused, QStringLiteral("it changed while it was opened")};
        ::close(fd);
        return {};
    }
    return OpenedFileMaker::make(fd);
}

} // namespace

OpenedFile::~OpenedFile()
{
    ::close(descriptor_);
}

bool OpenedFile::openInto(QFile& file, QIODevice::OpenMode mode, QString& reason) const
{
    const int fd = ::fcntl(descriptor_, F_DUPFD_CLOEXEC, 0);
    if (fd < 0 || ::lseek(fd, 0, SEEK_SET) != 0) {
        reason = qt_error_string(errno);
        if (fd >= 0)
            ::close(fd);
        return false;
    }
    if (!file.open(fd, mode, QFileDevice::AutoCloseHandle)) {
        reason = file.errorString();
        ::close(fd); // not taken: still this function's
        return false;
    }
    return true;
}

OpenFolder::OpenFolder() = default;

OpenFolder::~OpenFolder()
{
    if (descriptor_ >= 0)
        ::close(descriptor_);
}

OpenFolder::OpenFolder(OpenFolder&& other) noexcept
    : path_(std::move(other.path_)), descriptor_(std::exchange(other.descriptor_, -1))
{
}

OpenFolder& OpenFolder::operator=(OpenFolder&& other) noexcept
{
    if (this != &other) {
        if (descriptor_ >= 0)
            ::close(descriptor_);
        path_ = std::move(other.path_);
        descriptor_ = std::exchange(other.descriptor_, -1);
    }
    return *this;
}

OpenFolder OpenFolder::atPath(const QString& path, FolderEntry& entry)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        entry = failed(errno);
        if (entry.kind == FolderEntry::Missing) {
            struct stat st {
            };
            // Something that is not a folder stands there.
            if (::stat(QFile::encodeName(path).constData(), &st) == 0)
                entry = entryOf(st);
        }
        return {};
    }
    entry = {FolderEntry::Folder, {}};
    return {path, fd};
}

bool OpenFolder::isOpen() const
{
    return descriptor_ >= 0;
}

int OpenFolder::descriptor() const
{
    return descriptor_;
}

FolderEntry OpenFolder::look(const QString& name) const
{
    return lookAt(descriptor_, QFile::encodeName(name));
}

OpenFolder OpenFolder::folder(const QString& name, FolderEntry& entry) const
{
    const QByteArray native = QFile::encodeName(name);
    const int fd =
        ::openat(descriptor_, native.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        // A link, or a file where a folder should be: say which.
        entry = errno == ELOOP || errno == ENOTDIR ? lookAt(descriptor_, native) : failed(errno);
        if (entry.kind == FolderEntry::Folder) // swapped back meanwhile: refused all the same
            entry = {FolderEntry::Refused, qt_error_string(ELOOP)};
        return {};
    }
    entry = {FolderEntry::Folder, {}};
    return {below(path_, name), fd};
}

OpenFolder OpenFolder::followed(const QString& path, FolderEntry& entry) const
{
    // openat takes an absolute path as it is, and a relative one from this folder.
    const int fd = ::openat(descriptor_, QFile::encodeName(path).constData(),
                            O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        entry = failed(errno);
        return {};
    }
    entry = {FolderEntry::Folder, {}};
    return {path.startsWith(u'/') ? path : below(path_, path), fd};
}

OpenFolder OpenFolder::parent(FolderEntry& entry) const
{
    return followed(QStringLiteral(".."), entry);
}

std::shared_ptr<OpenedFile> OpenFolder::file(const QString& name, FolderEntry& entry) const
{
    const QByteArray native = QFile::encodeName(name);
    // O_PATH opens nothing for reading: no device acts, no FIFO waits; with O_NOFOLLOW a link
    // is looked at as itself.
    const int looked = ::openat(descriptor_, native.constData(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
    std::shared_ptr<OpenedFile> file = keepRegularFile(looked, entry);
    if (entry.kind == FolderEntry::Link) {
        // What the walk trusts of a link is told by the look every entry gets; it must be the
        // link looked at here, not one swapped in since.
        const FileIdentity link = entry.identity;
        entry = lookAt(descriptor_, native);
        if (entry.kind != FolderEntry::Link || entry.identity.device != link.device ||
            entry.identity.inode != link.inode)
            entry = {FolderEntry::Refused, qt_error_string(ELOOP)};
    }
    return file;
}

QString OpenFolder::nameOf(const QString& name) const
{
    // Asked by its exact name, a case-sensitive system finds only that name.
    return name;
}

std::optional<QStringList> OpenFolder::names(QString& reason) const
{
    // A descriptor of its own: the listing reads and moves it, and closedir closes it.
    const int fd = ::openat(descriptor_, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    DIR* dir = fd < 0 ? nullptr : ::fdopendir(fd);
    if (!dir) {
        reason = qt_error_string(errno);
        if (fd >= 0)
            ::close(fd);
        return std::nullopt;
    }
    QStringList names;
    for (;;) {
        errno = 0;
        const dirent* entry = ::readdir(dir);
        if (!entry)
            break;
        const char* name = entry->d_name;
        if (std::strcmp(name, ".") != 0 && std::strcmp(name, "..") != 0)
            names.append(QFile::decodeName(name));
    }
    const int error = errno;
    ::closedir(dir);
    if (error != 0) {
        reason = qt_error_string(error);
        return std::nullopt;
    }
    return names;
}

std::shared_ptr<OpenedFile> OpenGivenFile(const QString& path, FolderEntry& entry)
{
    return keepRegularFile(::open(QFile::encodeName(path).constData(), O_PATH | O_CLOEXEC), entry);
}

bool FileNamesMayHold(QChar c)
{
    return c != QChar(0);
}

bool FileNameEncodable(const QString& name)
{
    for (qsizetype i = 0; i < name.size(); ++i) {
        const QChar c = name.at(i);
        if (c.isHighSurrogate() && i + 1 < name.size() && name.at(i + 1).isLowSurrogate())
            ++i;
        else if (c.isSurrogate())
            return false;
    }
    return true;
}
