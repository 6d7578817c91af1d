// Loaded before the C library (LD_PRELOAD): every fsync of a folder fails with EIO, as on a
// disk that fails just as a rename is to be made durable; files sync as before. A fault
// that no filesystem makes on demand between a file's sync and its folder's.
#include <cerrno>
#include <dlfcn.h>
#include <sys/stat.h>

extern "C" int fsync(int fd)
{
    struct stat status {
    };
    if (::fstat(fd, &status) == 0 && S_ISDIR(status.st_mode)) {
        errno = EIO;
        return -1;
    }
    using Fsync = int (*)(int);
    static const auto next = reinterpret_cast<Fsync>(::dlsym(RTLD_NEXT, "fsync"));
    return next(fd);
}
