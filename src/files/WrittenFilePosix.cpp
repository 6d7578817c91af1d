#include "WrittenFile.h"

#include "FileFailure.h"

#include <QFile>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <functional>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{

QString systemReason()
{
    return qt_error_string(errno);
}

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

// How many fresh names to try before giving up on a folder where each is taken first.
constexpr int NameAttempts = 16;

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

bool MayWrite(const OpenFolder& folder, const QString& name)
{
    return ::faccessat(folder.descriptor(), encoded(name).constData(), W_OK, AT_EACCESS) == 0;
}

QString CreateBeside(QFile& file, const TargetPlace& place, QString& name)
{
    name.clear();
    int fd = -1;
#ifdef O_TMPFILE
    fd = ::openat(place.folder.descriptor(), ".", O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    // Filesystems without unnamed files say so in one of these ways.
    if (fd < 0 && errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL)
        return systemReason();
    // Locked before it can have a name: nobody's tidy-up can take it for a crash's leftover.
    if (fd >= 0 && ::flock(fd, LOCK_EX) != 0) {
        const QString reason = systemReason();
        ::close(fd);
        return reason;
    }
#endif
    if (fd < 0) {
        fd = createNamed(place, name);
        if (fd < 0)
            return systemReason();
    }
    if (!file.open(fd, QIODevice::ReadWrite | QIODevice::Unbuffered,
                   QFileDevice::AutoCloseHandle)) {
        const QString reason = file.errorString();
        ::close(fd);
        if (!name.isEmpty())
            ::unlinkat(place.folder.descriptor(), encoded(name).constData(), 0);
        name.clear();
        return reason;
    }
    return {};
}

QString KeepOwnerAndMode(QFileDevice& written, const TargetPlace& place)
{
    const int fd = written.handle();
    const bool root = ::geteuid() == 0;
    uid_t owner = uid_t(-1);
    gid_t group = gid_t(-1);
    mode_t mode;
    const FileIdentity& old = place.existing.identity;
    if (place.existing.kind == FolderEntry::RegularFile && old.known) {
        // Another user's file gets its group where this user belongs to it.
        owner = root ? uid_t(old.owner) : uid_t(-1);
        group = gid_t(old.group);
        mode = mode_t(old.permissions);
    } else {
        struct stat folder {
        };
        if (root && ::fstat(place.folder.descriptor(), &folder) == 0) {
            owner = folder.st_uid;
            group = folder.st_gid;
        }
        const mode_t mask = ::umask(0);
        ::umask(mask);
        mode = 0666 & ~mask;
    }
    if (::fchown(fd, owner, group) != 0 && !keepsNoOwnersOrModes(errno))
        return systemReason();
    // After the owner: a change of owner takes away the set-user-ID and set-group-ID bits. The
    // old file's mode was taken with its permission bits only.
    if (::fchmod(fd, mode) != 0 && !keepsNoOwnersOrModes(errno))
        return systemReason();
    return {};
}

QString SyncToDisk(QFileDevice& written)
{
    const int fd = written.handle();
    return retryingOnInterrupt([fd] { return ::fsync(fd); }) == 0 ? QString() : systemReason();
}

void DropCachedPages(QFileDevice& written)
{
    // Only advice: where the system does not take it, the read-back reads the cache.
    ::posix_fadvise(written.handle(), 0, 0, POSIX_FADV_DONTNEED);
}

bool OpenReadBack(QFile& reader, QFileDevice& written)
{
    return reader.open(written.handle(), QIODevice::ReadOnly, QFileDevice::DontCloseHandle) &&
           reader.seek(0);
}

Replacement ReplaceTarget(QFile& written, const QString& name, const TargetPlace& place)
{
    Replacement result;
    const int folder = place.folder.descriptor();
    QString path = name;
    if (path.isEmpty()) {
        path = nameUnnamedFile(written.handle(), place);
        if (path.isEmpty()) {
            result.failure = systemReason();
            Discard(written, {}, place);
            return result;
        }
    }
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
                            .arg(meanwhile, systemReason(), Quoted(place.name), Quoted(path));
                    written.close();
                    return result;
                }
                result.failure = meanwhile;
                Discard(written, path, place);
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
            Discard(written, path, place);
            return result;
        }
        if (::renameat(folder, from.constData(), folder, to.constData()) != 0) {
            result.failure = systemReason();
            Discard(written, path, place);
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
                             : systemReason();
        Discard(written, path, place);
        return result;
    }
    written.close();
    // The rename is only in the system's memory until the folder that holds it is synced.
    if (retryingOnInterrupt([folder] { return ::fsync(folder); }) != 0)
        result.notSynced = systemReason();
    return result;
}

void Discard(QFile& written, const QString& name, const TargetPlace& place)
{
    // Only while the name still leads to the new file: one another user renamed over it is
    // theirs.
    const QByteArray native = encoded(name);
    const int folder = place.folder.descriptor();
    if (!name.isEmpty() && written.isOpen() && leadsTo(folder, native, written.handle()))
        ::unlinkat(folder, native.constData(), 0);
    written.close();
}
