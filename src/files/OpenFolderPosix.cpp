#include "OpenFolder.h"

#include "NameResolver.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>
#include <utility>
#include <vector>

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

// The filesystems that keep no owner of their own for a file, so that each is shown as the
// mount's: FAT, exFAT, NTFS through the kernel (ntfs3, and the older ntfs), and FUSE, through
// which ntfs-3g mounts NTFS (statfs tells FUSE apart, not which FUSE filesystem it is).
bool filesystemKeepsOwners(int descriptor)
{
    constexpr unsigned long NoOwners[] = {
        0x4d44,     // MSDOS_SUPER_MAGIC: FAT
        0x2011BAB0, // EXFAT_SUPER_MAGIC
        0x7366746e, // NTFS3_SUPER_MAGIC
        0x5346544e, // NTFS_SB_MAGIC
        0x65735546, // FUSE_SUPER_MAGIC: ntfs-3g, fuseblk
    };
    struct statfs fs {
    };
    if (::fstatfs(descriptor, &fs) != 0)
        return false; // what cannot be told is not trusted
    for (const unsigned long type : NoOwners)
        if ((unsigned long)fs.f_type == type)
            return false;
    return true;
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
    FileIdentity identity;
    identity.device = quint64(st.st_dev);
    identity.inode = quint64(st.st_ino);
    identity.owner = st.st_uid;
    identity.group = st.st_gid;
    identity.permissions = uint(st.st_mode & 0777);
    identity.names = quint64(st.st_nlink);
    identity.sticky = (st.st_mode & S_ISVTX) != 0;
    identity.known = true;
    return identity;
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
    : path_(std::move(other.path_)), descriptor_(std::exchange(other.descriptor_, -1)),
      identity_(other.identity_), keepsOwners_(other.keepsOwners_)
{
}

OpenFolder& OpenFolder::operator=(OpenFolder&& other) noexcept
{
    if (this != &other) {
        if (descriptor_ >= 0)
            ::close(descriptor_);
        path_ = std::move(other.path_);
        descriptor_ = std::exchange(other.descriptor_, -1);
        identity_ = other.identity_;
        keepsOwners_ = other.keepsOwners_;
    }
    return *this;
}

OpenFolder OpenFolder::made(QString path, int descriptor, FolderEntry& entry)
{
    if (descriptor < 0) {
        entry = failed(errno);
        return {};
    }
    struct stat st {
    };
    if (::fstat(descriptor, &st) != 0) {
        entry = failed(errno);
        ::close(descriptor);
        return {};
    }
    OpenFolder folder;
    folder.path_ = std::move(path);
    folder.descriptor_ = descriptor;
    folder.identity_ = identityOf(st);
    folder.keepsOwners_ = filesystemKeepsOwners(descriptor);
    entry = {FolderEntry::Folder, {}};
    entry.identity = folder.identity_;
    return folder;
}

OpenFolder OpenFolder::working(const QString& path, FolderEntry& entry)
{
    return made(path, ::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC), entry);
}

OpenFolder OpenFolder::again(const QString& path) const
{
    FolderEntry entry;
    return made(path, descriptor_ < 0 ? -1 : ::fcntl(descriptor_, F_DUPFD_CLOEXEC, 0), entry);
}

bool OpenFolder::onlyPlayerCouldPut(const FolderEntry& entry) const
{
    if (!entry.identity.known || !identity_.known)
        return false;
    const uid_t player = ::geteuid();
    if (keepsOwners_)
        return entry.identity.owner == player || entry.identity.owner == 0;
    // The owner is the mount's, whoever made the entry: only a folder nobody else may write
    // in tells that nobody else put it there.
    const bool othersMayWrite = (identity_.permissions & 022) != 0;
    const bool keptForOwners =
        identity_.sticky && (identity_.owner == player || identity_.owner == 0);
    return !othersMayWrite || keptForOwners;
}

bool OpenFolder::playersOwn(const FolderEntry& entry) const
{
    const uid_t player = ::geteuid();
    if (player == 0 || !entry.identity.known)
        return false;
    if (keepsOwners_)
        return entry.identity.owner == player;
    return onlyPlayerCouldPut(entry);
}

bool MayWriteEntry(const FolderEntry& entry)
{
    const FileIdentity& file = entry.identity;
    const uid_t player = ::geteuid();
    if (player == 0)
        return true; // root writes whatever its permission bits say
    if (!file.known)
        return false;
    if (file.owner == player)
        return (file.permissions & 0200) != 0;
    bool inGroup = file.group == ::getegid();
    if (!inGroup) {
        const int count = ::getgroups(0, nullptr);
        std::vector<gid_t> groups(size_t(count > 0 ? count : 0));
        const int got = count > 0 ? ::getgroups(count, groups.data()) : 0;
        for (int i = 0; i < got && !inGroup; ++i)
            inGroup = groups[size_t(i)] == file.group;
    }
    return (file.permissions & (inGroup ? 020 : 02)) != 0;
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
    return made(path, fd, entry);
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
    return made(InFolder(path_, name), fd, entry);
}

OpenFolder OpenFolder::followed(const QString& path, FolderEntry& entry) const
{
    // openat takes an absolute path as it is, and a relative one from this folder.
    const int fd = ::openat(descriptor_, QFile::encodeName(path).constData(),
                            O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    return made(path.startsWith(u'/') ? path : InFolder(path_, path), fd, entry);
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
