#include "WrittenFile.h"

#include "FileFailure.h"

#include <QFile>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <functional>
#include <optional>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>
#include <vector>

namespace
{

QByteArray encoded(const QString& name)
{
    return QFile::encodeName(name);
}

// A filesystem that keeps no owners or modes of its own (FAT, some network shares) refuses
// to change them; the file then has what the filesystem gives every file.
bool keepsNoOwnersOrModes(int error)
{
    return error == EPERM || error == ENOTSUP || error == EOPNOTSUPP || error == ENOSYS;
}

// A filesystem that cannot exchange two names, or refuse to replace one, in its rename says so
// in one of these ways.
bool renameFlagsUnsupported(int error)
{
    return error == EINVAL || error == ENOSYS || error == ENOTSUP || error == EOPNOTSUPP;
}

// Whether this process belongs to `group`, as its own group or one of its others.
bool memberOf(gid_t group)
{
    if (group == ::getegid())
        return true;
    const int count = ::getgroups(0, nullptr);
    if (count <= 0)
        return false;
    std::vector<gid_t> groups(size_t(count), 0);
    const int got = ::getgroups(count, groups.data());
    return got > 0 && std::find(groups.begin(), groups.begin() + got, group) != groups.end();
}

// The process's umask, the bits a file it makes goes without, read where it does not change it:
// umask() itself sets one, and another thread making a file meanwhile would get that one. Linux
// shows it in /proc/self/status; elsewhere, or where that cannot be read, 022, the usual one.
mode_t creationMask()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (status.open(QIODevice::ReadOnly)) {
        for (QByteArray line = status.readLine(); !line.isEmpty(); line = status.readLine()) {
            if (!line.startsWith("Umask:"))
                continue;
            bool octal = false;
            const uint mask = line.mid(6).trimmed().toUInt(&octal, 8);
            if (octal && mask <= 0777)
                return mode_t(mask);
            break;
        }
    }
    return 022;
}

// Windows' attributes of a file, as ntfs-3g shows them: one 32-bit value, big-endian.
constexpr char WindowsAttributesName[] = "system.ntfs_attrib_be";
constexpr quint32 ReadOnlyAttribute = 0x01;
// What a replaced file hands on: hidden, system and archive.
constexpr quint32 KeptAttributes = 0x02 | 0x04 | 0x20;

quint32 fromBigEndian(const unsigned char (&value)[4])
{
    return quint32(value[0]) << 24 | quint32(value[1]) << 16 | quint32(value[2]) << 8 |
           quint32(value[3]);
}

// The Windows attributes of the file that was looked at, where the filesystem shows them;
// nullopt elsewhere, for a new target, or once the name leads to another file. Read through a
// descriptor that opens nothing (O_PATH), so that no file put in its place is opened.
std::optional<quint32> windowsAttributes(const TargetPlace& place)
{
    if (place.existing.kind != FolderEntry::RegularFile)
        return std::nullopt;
    const int fd = ::openat(place.folder.descriptor(), QFile::encodeName(place.name).constData(),
                            O_PATH | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    std::optional<quint32> attributes;
    struct stat opened {
    };
    const FileIdentity& looked = place.existing.identity;
    unsigned char value[4];
    const QByteArray self = "/proc/self/fd/" + QByteArray::number(fd);
    if (::fstat(fd, &opened) == 0 && S_ISREG(opened.st_mode) && looked.known &&
        quint64(opened.st_dev) == looked.device && quint64(opened.st_ino) == looked.inode &&
        ::getxattr(self.constData(), WindowsAttributesName, value, sizeof value) == sizeof value)
        attributes = fromBigEndian(value);
    ::close(fd);
    return attributes;
}

// Gives the new file `fd` the attributes the old one hands on; "" when done or where the
// filesystem shows no attributes, else the system's reason.
QString keepWindowsAttributes(int fd, const TargetPlace& place)
{
    const std::optional<quint32> old = windowsAttributes(place);
    unsigned char value[4];
    if (!old || ::fgetxattr(fd, WindowsAttributesName, value, sizeof value) != sizeof value)
        return {};
    const quint32 now = fromBigEndian(value);
    const quint32 wanted = (now & ~KeptAttributes) | (*old & KeptAttributes);
    if (wanted == now)
        return {};
    const unsigned char bytes[4] = {
        static_cast<unsigned char>(wanted >> 24), static_cast<unsigned char>(wanted >> 16),
        static_cast<unsigned char>(wanted >> 8), static_cast<unsigned char>(wanted)};
    return ::fsetxattr(fd, WindowsAttributesName, bytes, sizeof bytes, 0) == 0 ? QString()
                                                                               : LastSystemError();
}

int retryingOnInterrupt(const std::function<int()>& call)
{
    int result;
    do
        result = call();
    while (result != 0 && errno == EINTR);
    return result;
}

bool sameFile(const FileIdentity& a, const FileIdentity& b)
{
    return a.known && b.known && a.device == b.device && a.inode == b.inode;
}

// Whether `name` in `folder` is the open file `fd`.
bool leadsTo(int folder, const QByteArray& name, int fd)
{
    struct stat opened {
    }, named{};
    return ::fstat(fd, &opened) == 0 &&
           ::fstatat(folder, name.constData(), &named, AT_SYMLINK_NOFOLLOW) == 0 &&
           opened.st_dev == named.st_dev && opened.st_ino == named.st_ino;
}

// Gives the unnamed file `fd` a fresh name in `folder`; returns it, or "" with errno set.
QString nameUnnamedFile(int fd, const TargetPlace& place)
{
    for (int attempt = 0; attempt < NameAttempts; ++attempt) {
        const QString name = LeftoverName(place.name, ::getpid());
        const QByteArray native = encoded(name);
        int result = ::linkat(fd, "", place.folder.descriptor(), native.constData(), AT_EMPTY_PATH);
        if (result != 0 && errno != EEXIST) {
            // AT_EMPTY_PATH needs a capability; the file's entry in /proc does not.
            const QByteArray self = "/proc/self/fd/" + QByteArray::number(fd);
            result = ::linkat(AT_FDCWD, self.constData(), place.folder.descriptor(),
                              native.constData(), AT_SYMLINK_FOLLOW);
        }
        if (result == 0)
            return name;
        if (errno != EEXIST)
            return {};
    }
    errno = EEXIST;
    return {};
}

// Creates a named new file under a fresh name, locked, and makes sure that the name still is
// that file's once the lock is held: a tidy-up that removed it in the instant between the two
// is noticed, and another file is made.
int createNamed(const TargetPlace& place, QString& name)
{
    const int folder = place.folder.descriptor();
    for (int attempt = 0; attempt < NameAttempts; ++attempt) {
        name = LeftoverName(place.name, ::getpid());
        const QByteArray native = encoded(name);
        const int fd = ::openat(folder, native.constData(),
                                O_CREAT | O_EXCL | O_RDWR | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0) {
            if (errno == EEXIST)
                continue;
            name.clear();
            return -1;
        }
        struct stat opened {
        }, named{};
        if (::flock(fd, LOCK_EX) != 0) {
            const int error = errno;
            ::close(fd);
            ::unlinkat(folder, native.constData(), 0);
            name.clear();
            errno = error;
            return -1;
        }
        if (::fstat(fd, &opened) == 0 &&
            ::fstatat(folder, native.constData(), &named, AT_SYMLINK_NOFOLLOW) == 0 &&
            opened.st_dev == named.st_dev && opened.st_ino == named.st_ino)
            return fd;
        ::close(fd);
    }
    name.clear();
    errno = EEXIST;
    return -1;
}

} // namespace

QString LastSystemError()
{
    return qt_error_string(errno);
}

FailureCode KindOfLastSystemError(FailureCode otherwise)
{
    switch (errno) {
    case ENOSPC:
    case EDQUOT:
        return FailureCode::DiskFull;
    case EFBIG:
        return FailureCode::Overflow;
    case EROFS:
        return FailureCode::DeviceUnavailable;
    default:
        return otherwise;
    }
}

void ClearLastSystemError()
{
    errno = 0;
}

bool ProcessRuns(qint64 pid)
{
    if (pid == ::getpid())
        return false;
    return ::kill(pid_t(pid), 0) == 0 || errno == EPERM;
}

void RemoveLeftovers(const TargetPlace& place)
{
    const int folder = place.folder.descriptor();
    for (const QString& leftover : LeftoversOfEndedProcesses(place.folder, place.name)) {
        const QByteArray name = encoded(leftover);
        // An installation holds its new file locked until its rename (see WrittenFile.h), also
        // in another process namespace, where its process id means another process.
        const int fd =
            ::openat(folder, name.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
            continue;
        struct stat opened {
        }, named{};
        if (::fstat(fd, &opened) == 0 && S_ISREG(opened.st_mode) &&
            ::flock(fd, LOCK_EX | LOCK_NB) == 0 &&
            ::fstatat(folder, name.constData(), &named, AT_SYMLINK_NOFOLLOW) == 0 &&
            named.st_dev == opened.st_dev && named.st_ino == opened.st_ino)
            ::unlinkat(folder, name.constData(), 0);
        ::close(fd);
    }
}

bool WindowsReadOnly(const TargetPlace& place)
{
    const std::optional<quint32> attributes = windowsAttributes(place);
    return attributes && (*attributes & ReadOnlyAttribute);
}

bool MayWrite(const OpenFolder& folder, const QString& name)
{
    // A filesystem mounted read-only protects nothing by permission: the write itself then
    // fails, with the system's reason.
    return ::faccessat(folder.descriptor(), encoded(name).constData(), W_OK, AT_EACCESS) == 0 ||
           errno == EROFS;
}

QString WrittenFile::create()
{
    name_.clear();
    int fd = -1;
#ifdef O_TMPFILE
    fd = ::openat(place_.folder.descriptor(), ".", O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    // Filesystems without unnamed files say so in one of these ways.
    if (fd < 0 && errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL)
        return LastSystemError();
    // Locked before it can have a name: nobody's tidy-up can take it for a crash's leftover.
    if (fd >= 0 && ::flock(fd, LOCK_EX) != 0) {
        const QString reason = LastSystemError();
        ::close(fd);
        return reason;
    }
#endif
    if (fd < 0) {
        fd = createNamed(place_, name_);
        if (fd < 0)
            return LastSystemError();
    }
    if (!file_.open(fd, QIODevice::ReadWrite | QIODevice::Unbuffered,
                    QFileDevice::AutoCloseHandle)) {
        const QString reason = file_.errorString();
        ::close(fd);
        if (!name_.isEmpty())
            ::unlinkat(place_.folder.descriptor(), encoded(name_).constData(), 0);
        name_.clear();
        return reason;
    }
    return {};
}

QString WrittenFile::keepOwnerAndMode()
{
    const int fd = file_.handle();
    const bool root = ::geteuid() == 0;
    uid_t owner = uid_t(-1);
    gid_t group = gid_t(-1);
    mode_t mode;
    const FileIdentity& old = place_.existing.identity;
    if (place_.existing.kind == FolderEntry::RegularFile && old.known) {
        owner = root ? uid_t(old.owner) : uid_t(-1);
        // Another user's file keeps its group where this user belongs to it; elsewhere the new
        // file has this user's group, as any file this user makes.
        if (root || memberOf(gid_t(old.group)))
            group = gid_t(old.group);
        mode = mode_t(old.permissions);
    } else {
        struct stat folder {
        };
        if (root && ::fstat(place_.folder.descriptor(), &folder) == 0) {
            owner = folder.st_uid;
            group = folder.st_gid;
        }
        mode = 0666 & ~creationMask();
    }
    // Where this process may change them, a refusal means a filesystem that keeps none.
    if ((owner != uid_t(-1) || group != gid_t(-1)) && ::fchown(fd, owner, group) != 0 &&
        !keepsNoOwnersOrModes(errno))
        return LastSystemError();
    // After the owner: a change of owner takes away the set-user-ID and set-group-ID bits. The
    // old file's mode was taken with its permission bits only.
    if (::fchmod(fd, mode) != 0 && !keepsNoOwnersOrModes(errno))
        return LastSystemError();
    // After the mode, which ntfs-3g may show as the read-only attribute.
    return keepWindowsAttributes(fd, place_);
}

QString WrittenFile::syncToDisk()
{
    const int fd = file_.handle();
    return retryingOnInterrupt([fd] { return ::fsync(fd); }) == 0 ? QString() : LastSystemError();
}

void WrittenFile::dropCachedPages()
{
    // Only advice: where the system does not take it, the read-back reads the cache.
    ::posix_fadvise(file_.handle(), 0, 0, POSIX_FADV_DONTNEED);
}

bool WrittenFile::openReadBack(QFile& reader)
{
    return reader.open(file_.handle(), QIODevice::ReadOnly, QFileDevice::DontCloseHandle) &&
           reader.seek(0);
}

Replacement WrittenFile::replaceTarget()
{
    // Whatever comes of it, this object has nothing left to remove afterwards.
    done_ = true;
    Replacement result;
    const TargetPlace& place = place_;
    QFile& written = file_;
    const int folder = place.folder.descriptor();
    if (name_.isEmpty()) {
        name_ = nameUnnamedFile(written.handle(), place);
        if (name_.isEmpty()) {
            result.failure = LastSystemError();
            discard();
            return result;
        }
    }
    const QString& path = name_;
    const QByteArray from = encoded(path);
    const QByteArray to = encoded(place.name);
    const bool replacing = place.existing.kind == FolderEntry::RegularFile;
    if (::renameat2(folder, from.constData(), folder, to.constData(),
                    replacing ? RENAME_EXCHANGE : RENAME_NOREPLACE) == 0) {
        if (replacing) {
            // The old file now has the new one's name: it must be the one looked at.
            if (!sameFile(place.folder.look(path).identity, place.existing.identity)) {
                const QString meanwhile =
                    QStringLiteral("another file was put in its place meanwhile");
                if (::renameat2(folder, from.constData(), folder, to.constData(),
                                RENAME_EXCHANGE) != 0) {
                    // The other file keeps the new file's name: nothing there is this
                    // installation's to remove.
                    result.failure =
                        QStringLiteral("%1, and it could not be put back (%2): %3 now holds the "
                                       "new gunsight, and the file put in its place is named %4")
                            .arg(meanwhile, LastSystemError(), Quoted(place.name), Quoted(path));
                    written.close();
                    return result;
                }
                result.failure = meanwhile;
                discard();
                return result;
            }
            ::unlinkat(folder, from.constData(), 0);
        }
    } else if (renameFlagsUnsupported(errno)) {
        // A filesystem without either (some FUSE ones): the plain rename, once the name still
        // holds what was looked at.
        const FolderEntry now = place.folder.look(place.name);
        const bool unchanged = replacing ? sameFile(now.identity, place.existing.identity)
                                         : now.kind == FolderEntry::Missing;
        if (!unchanged) {
            result.failure = QStringLiteral("another file was put in its place meanwhile");
            discard();
            return result;
        }
        if (::renameat(folder, from.constData(), folder, to.constData()) != 0) {
            result.failure = LastSystemError();
            discard();
            return result;
        }
        // Another user may have renamed a file of theirs over the new file's name in the
        // instant before: that file then took the gunsight's name, and the new one is gone.
        if (!leadsTo(folder, to, written.handle())) {
            result.failure = QStringLiteral("another file was put in its place meanwhile: %1 "
                                            "now holds that file, not the new gunsight")
                                 .arg(Quoted(place.name));
            written.close();
            return result;
        }
    } else {
        result.failure = errno == EEXIST
                             ? QStringLiteral("another file was put in its place meanwhile")
                             : LastSystemError();
        discard();
        return result;
    }
    written.close();
    // The rename is only in the system's memory until the folder that holds it is synced.
    if (retryingOnInterrupt([folder] { return ::fsync(folder); }) != 0)
        result.notSynced = LastSystemError();
    return result;
}

void WrittenFile::discard()
{
    done_ = true;
    struct stat opened {
    };
    const bool known = file_.isOpen() && ::fstat(file_.handle(), &opened) == 0;
    // Closed first: a FUSE filesystem such as ntfs-3g keeps the name of a file still open.
    file_.close();
    if (name_.isEmpty() || !known)
        return;
    // Only while the name still leads to the new file: one another user renamed over it is
    // theirs.
    const QByteArray native = encoded(name_);
    const int folder = place_.folder.descriptor();
    struct stat named {
    };
    if (::fstatat(folder, native.constData(), &named, AT_SYMLINK_NOFOLLOW) == 0 &&
        named.st_dev == opened.st_dev && named.st_ino == opened.st_ino)
        ::unlinkat(folder, native.constData(), 0);
}
