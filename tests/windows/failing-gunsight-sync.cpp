// Loaded before the C library of every Wine process (LD_PRELOAD): each fsync of a file named
// gunsight.spt fails with EIO, as on a disk that fails just after the new gunsight file has
// taken that name; every other file, the new one under its own name included, syncs as before.
// Wine carries out a Windows program's FlushFileBuffers as an fsync in the program's own
// process. Each failure is noted, one line each, in the file ZRV_FAILED_SYNC_LOG names.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{

bool namedGunsight(int fd)
{
    struct stat status {
    };
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode))
        return false;
    char link[64];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    char path[4096];
    const ssize_t size = ::readlink(link, path, sizeof path - 1);
    if (size <= 0)
        return false;
    path[size] = '\0';
    const char* name = std::strrchr(path, '/');
    return name && std::strcmp(name + 1, "gunsight.spt") == 0;
}

void note(int fd)
{
    const char* log = std::getenv("ZRV_FAILED_SYNC_LOG");
    if (!log || !*log)
        return;
    if (std::FILE* out = std::fopen(log, "a")) {
        std::fprintf(out, "fsync of descriptor %d failed with EIO\n", fd);
        std::fclose(out);
    }
}

} // namespace

extern "C" int fsync(int fd)
{
    if (namedGunsight(fd)) {
        note(fd);
        errno = EIO;
        return -1;
    }
    using Fsync = int (*)(int);
    static const auto next = reinterpret_cast<Fsync>(::dlsym(RTLD_NEXT, "fsync"));
    return next(fd);
}
