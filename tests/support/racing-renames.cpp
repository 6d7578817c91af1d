// Loaded before the C library (LD_PRELOAD): another user's moves at the very instant of an
// installation's rename, which no real race lands on every time. Inert unless ZRV_RACE names
// one of these:
//   swap, exchange back fails  before an exchange of two names, the file ZRV_RACE_FILE is
//                              renamed over the name to be replaced; an exchange once it is
//                              gone (the one that puts it back) fails with EIO
//   appears before noreplace   before a rename that must not replace, ZRV_RACE_FILE is renamed
//                              to the name to be taken
//   named, swapped             a filesystem without unnamed files nor rename flags, as ntfs-3g:
//                              before the plain rename, ZRV_RACE_FILE is renamed over the new
//                              file's name
//   named, lock checked        a filesystem without unnamed files: a rename whose new file
//                              nobody holds locked fails with ENOLCK, as a file that another's
//                              tidy-up could have taken for a crash's leftover
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace
{

bool racing(const char* race)
{
    const char* chosen = std::getenv("ZRV_RACE");
    return chosen && std::strcmp(chosen, race) == 0;
}

bool withoutUnnamedFiles()
{
    return racing("named, swapped") || racing("named, lock checked");
}

using Renameat2 = int (*)(int, const char*, int, const char*, unsigned int);
using Renameat = int (*)(int, const char*, int, const char*);
using Openat = int (*)(int, const char*, int, ...);

Renameat2 realRenameat2()
{
    static const auto next = reinterpret_cast<Renameat2>(::dlsym(RTLD_NEXT, "renameat2"));
    return next;
}

Renameat realRenameat()
{
    static const auto next = reinterpret_cast<Renameat>(::dlsym(RTLD_NEXT, "renameat"));
    return next;
}

// The other user's move: ZRV_RACE_FILE renamed to `name` in the folder `folder`; false when
// there is no such file (any more).
bool moveRaceFileTo(int folder, const char* name)
{
    const char* file = std::getenv("ZRV_RACE_FILE");
    if (!file || ::access(file, F_OK) != 0)
        return false;
    if (realRenameat()(AT_FDCWD, file, folder, name) == 0)
        return true;
    std::fprintf(stderr, "racing-renames: %s cannot be moved: %s\n", file, std::strerror(errno));
    return false;
}

// Whether some open file holds `name` locked, as an installation holds its new file.
bool heldLocked(int folder, const char* name)
{
    const int fd = ::openat(folder, name, O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0)
        return false;
    const bool locked = ::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    ::close(fd);
    return locked;
}

int openatWith(Openat real, int folder, const char* path, int flags, mode_t mode)
{
    if (withoutUnnamedFiles() && (flags & O_TMPFILE) == O_TMPFILE) {
        errno = EOPNOTSUPP;
        return -1;
    }
    return real(folder, path, flags, mode);
}

} // namespace

extern "C" int openat(int folder, const char* path, int flags, ...)
{
    mode_t mode = 0;
    if (flags & (O_CREAT | O_TMPFILE)) {
        va_list arguments;
        va_start(arguments, flags);
        mode = mode_t(va_arg(arguments, int));
        va_end(arguments);
    }
    static const auto next = reinterpret_cast<Openat>(::dlsym(RTLD_NEXT, "openat"));
    return openatWith(next, folder, path, flags, mode);
}

extern "C" int openat64(int folder, const char* path, int flags, ...)
{
    mode_t mode = 0;
    if (flags & (O_CREAT | O_TMPFILE)) {
        va_list arguments;
        va_start(arguments, flags);
        mode = mode_t(va_arg(arguments, int));
        va_end(arguments);
    }
    static const auto next = reinterpret_cast<Openat>(::dlsym(RTLD_NEXT, "openat64"));
    return openatWith(next, folder, path, flags, mode);
}

extern "C" int renameat2(int fromFolder, const char* from, int toFolder, const char* to,
                         unsigned int flags)
{
    if (racing("named, swapped")) {
        errno = EINVAL;
        return -1;
    }
    if (racing("named, lock checked") && !heldLocked(fromFolder, from)) {
        errno = ENOLCK;
        return -1;
    }
    if (racing("swap, exchange back fails") && (flags & RENAME_EXCHANGE) &&
        !moveRaceFileTo(toFolder, to)) {
        errno = EIO;
        return -1;
    }
    if (racing("appears before noreplace") && (flags & RENAME_NOREPLACE))
        moveRaceFileTo(toFolder, to);
    return realRenameat2()(fromFolder, from, toFolder, to, flags);
}

extern "C" int renameat(int fromFolder, const char* from, int toFolder, const char* to)
{
    if (racing("named, swapped"))
        moveRaceFileTo(fromFolder, from);
    if (racing("named, lock checked") && !heldLocked(fromFolder, from)) {
        errno = ENOLCK;
        return -1;
    }
    return realRenameat()(fromFolder, from, toFolder, to);
}
