// Loaded before the C library (LD_PRELOAD): every folder the program lists (opendir, which Qt's
// listings call, and fdopendir, by which a folder that is open already is listed) is written,
// one path a line, to the file named by ZRV_LISTINGS_LOG, so that a test can count how often
// each folder is listed.
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <string>
#include <unistd.h>

namespace
{
void logListing(const char* name)
{
    if (const char* log = std::getenv("ZRV_LISTINGS_LOG")) {
        // One write a line, appended, so that no line is lost or mixed with another.
        const std::string line = std::string(name) + '\n';
        const int fd = ::open(log, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
        if (fd < 0 || ::write(fd, line.data(), line.size()) != ssize_t(line.size()) ||
            ::close(fd) != 0)
            std::abort(); // a count with a listing left out would pass for a smaller one
    }
}
} // namespace

extern "C" DIR* opendir(const char* name)
{
    logListing(name);
    using Opendir = DIR* (*)(const char*);
    static const auto next = reinterpret_cast<Opendir>(::dlsym(RTLD_NEXT, "opendir"));
    return next(name);
}

extern "C" DIR* fdopendir(int folder)
{
    // The folder's path, as the system names the open folder.
    const std::string self = "/proc/self/fd/" + std::to_string(folder);
    char path[4096];
    const ssize_t n = ::readlink(self.c_str(), path, sizeof path - 1);
    if (n < 0)
        std::abort();
    path[n] = '\0';
    logListing(path);
    using Fdopendir = DIR* (*)(int);
    static const auto next = reinterpret_cast<Fdopendir>(::dlsym(RTLD_NEXT, "fdopendir"));
    return next(folder);
}
