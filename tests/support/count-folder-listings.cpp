// Loaded before the C library (LD_PRELOAD): every folder the program lists (opendir, which Qt's
// listings call too) is written, one path a line, to the file named by ZRV_LISTINGS_LOG, so
// that a test can count how often each folder is listed.
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <string>
#include <unistd.h>

extern "C" DIR* opendir(const char* name)
{
    if (const char* log = std::getenv("ZRV_LISTINGS_LOG")) {
        // One write a line, appended, so that no line is lost or mixed with another.
        const std::string line = std::string(name) + '\n';
        const int fd = ::open(log, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
        if (fd < 0 || ::write(fd, line.data(), line.size()) != ssize_t(line.size()) ||
            ::close(fd) != 0)
            std::abort(); // a count with a listing left out would pass for a smaller one
    }
    using Opendir = DIR* (*)(const char*);
    static const auto next = reinterpret_cast<Opendir>(::dlsym(RTLD_NEXT, "opendir"));
    return next(name);
}
