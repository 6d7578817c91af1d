#include "WrittenFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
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

QByteArray folderOf(const QString& target)
{
    return QFile::encodeName(QFileInfo(target).absolutePath());
}

// A filesystem that keeps no owners or modes of its own (FAT, some network shares) refuses
// to change them; the file then has what the filesystem gives every file.
bool keepsNoOwnersOrModes(int error)
{
    return error == EPERM || error == ENOTSUP || error == EOPNOTSUPP || error == ENOSYS;
}

int retryingOnInterrupt(const std::function<int()>& call)
{
    int result;
    do
        result = call();
    while (result != 0 && errno == EINTR);
    return result;
}

} // namespace

bool ProcessRuns(qint64 pid)
{
    if (pid == ::getpid())
        return false;
    return ::kill(pid_t(pid), 0) == 0 || errno == EPERM;
}

void RemoveLeftovers(const QString& target)
{
    for (const QString& leftover : LeftoversOfEndedProcesses(target)) {
        const QByteArray path = QFile::encodeName(leftover);
        // An installation holds its new file locked from its creation to its rename, also in
        // another process namespace, where its process id means another process.
        const int fd = ::open(path.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
            continue;
        struct stat opened {
        }, named{};
        if (::fstat(fd, &opened) == 0 && S_ISREG(opened.st_mode) &&
            ::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::lstat(path.constData(), &named) == 0 &&
            named.st_dev == opened.st_dev && named.st_ino == opened.st_ino)
            ::unlink(path.constData());
        ::close(fd);
    }
}

QString CreateBeside(QFile& file, const QString& target, QString& name)
{
    const QByteArray folder = folderOf(target);
    name.clear();
    int fd = -1;
#ifdef O_TMPFILE
    fd = ::open(folder.constData(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    // Filesystems without unnamed files say so in one of these ways.
    if (fd < 0 && errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL)
        return systemReason();
#endif
    if (fd < 0) {
        name = LeftoverName(target, ::getpid());
        const QByteArray path = QFile::encodeName(name);
        fd = ::open(path.constData(), O_CREAT | O_EXCL | O_RDWR | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0) {
            const QString reason = systemReason();
            name.clear();
            return reason;
        }
        if (::flock(fd, LOCK_EX) != 0) {
            const QString reason = systemReason();
            ::close(fd);
            ::unlink(path.constData());
            name.clear();
            return reason;
        }
    }
    if (!file.open(fd, QIODevice::ReadWrite | QIODevice::Unbuffered,
                   QFileDevice::AutoCloseHandle)) {
        const QString reason = file.errorString();
        ::close(fd);
        Discard(file, name);
        return reason;
    }
    return {};
}

QString KeepOwnerAndMode(QFileDevice& written, const QString& target)
{
    const int fd = written.handle();
    const bool root = ::geteuid() == 0;
    struct stat old {
    };
    uid_t owner = uid_t(-1);
    gid_t group = gid_t(-1);
    mode_t mode;
    if (::stat(QFile::encodeName(target).constData(), &old) == 0) {
        // Another user's file gets its group where this user belongs to it.
        owner = root ? old.st_uid : uid_t(-1);
        group = old.st_gid;
        mode = old.st_mode & 07777;
    } else {
        struct stat folder {
        };
        if (root && ::stat(folderOf(target).constData(), &folder) == 0) {
            owner = folder.st_uid;
            group = folder.st_gid;
        }
        const mode_t mask = ::umask(0);
        ::umask(mask);
        mode = 0666 & ~mask;
    }
    if (::fchown(fd, owner, group) != 0 && !keepsNoOwnersOrModes(errno))
        return systemReason();
    // After the owner: a change of owner takes away the set-user-ID and set-group-ID bits.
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

Replacement ReplaceTarget(QFile& written, const QString& name, const QString& target)
{
    Replacement result;
    const int folder = ::open(folderOf(target).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder < 0) {
        result.failure = systemReason();
        Discard(written, name);
        return result;
    }
    QString path = name;
    if (path.isEmpty()) {
        // The unnamed file gets its name only now; a name of this process's is no other's.
        path = LeftoverName(target, ::getpid());
        const QByteArray linkName = QFile::encodeName(path);
        ::unlink(linkName.constData());
        const int fd = written.handle();
        if (::linkat(fd, "", AT_FDCWD, linkName.constData(), AT_EMPTY_PATH) != 0) {
            // AT_EMPTY_PATH needs a capability; the file's entry in /proc does not.
            const QByteArray self = "/proc/self/fd/" + QByteArray::number(fd);
            if (::linkat(AT_FDCWD, self.constData(), AT_FDCWD, linkName.constData(),
                         AT_SYMLINK_FOLLOW) != 0) {
                result.failure = systemReason();
                Discard(written, {});
                ::close(folder);
                return result;
            }
        }
    }
    if (::rename(QFile::encodeName(path).constData(), QFile::encodeName(target).constData()) != 0) {
        result.failure = systemReason();
        Discard(written, path);
        ::close(folder);
        return result;
    }
    written.close();
    // The rename is only in the system's memory until the folder that holds it is synced.
    if (retryingOnInterrupt([folder] { return ::fsync(folder); }) != 0)
        result.notSynced = systemReason();
    ::close(folder);
    return result;
}

void Discard(QFile& written, const QString& name)
{
    written.close();
    if (!name.isEmpty())
        ::unlink(QFile::encodeName(name).constData());
}
