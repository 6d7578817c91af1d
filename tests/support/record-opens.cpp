// Loaded before the C library (LD_PRELOAD): every open the program asks for by a path or at a
// folder's descriptor (open, openat and their 64-bit and fortified forms) is written, one a line,
// to the file named by ZRV_OPENS_LOG, asked for before the open is made, so that an open that
// fails, or that never returns, is there as well:
//   look PATH    an open with O_PATH, which opens nothing for reading or writing;
//   open PATH    any other: the file is opened, and a device's open acts.
// PATH is the whole path that is opened: a name at a folder's descriptor follows that folder's
// path, and the system's link /proc/self/fd/N, by which a file looked at is opened again, is
// followed to the file it stands for.
#include <cerrno>
#include <cstdarg>
#include <cstdlib>
#include <dlfcn.h>
#include <fcntl.h>
#include <string>
#include <sys/syscall.h>
#include <unistd.h>

namespace
{
// Whatever the system names the path `link` by, "" when it names none.
std::string linkText(const std::string& link)
{
    char text[4096];
    const ssize_t n = ::readlink(link.c_str(), text, sizeof text - 1);
    return n < 0 ? std::string() : std::string(text, size_t(n));
}

std::string wholePath(int folder, const char* name)
{
    const std::string given = name ? name : "";
    if (given.rfind("/proc/self/fd/", 0) == 0) {
        const std::string followed = linkText(given);
        return followed.empty() ? given : followed;
    }
    if (!given.empty() && given.front() == '/')
        return given;
    std::string base;
    if (folder == AT_FDCWD) {
        char cwd[4096];
        base = ::getcwd(cwd, sizeof cwd) ? cwd : "?";
    } else {
        base = linkText("/proc/self/fd/" + std::to_string(folder));
    }
    return given.empty() ? base : base + '/' + given;
}

void record(int folder, const char* name, int flags)
{
    const char* log = std::getenv("ZRV_OPENS_LOG");
    if (!log)
        return;
    const int saved = errno;
    const std::string line =
        std::string((flags & O_PATH) ? "look " : "open ") + wholePath(folder, name) + '\n';
    // The log itself is opened by the system call, not through these functions, and appended
    // to with one write a line, so that no line is lost or mixed with another.
    const int fd =
        ::syscall(SYS_openat, AT_FDCWD, log, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd < 0 || ::write(fd, line.data(), line.size()) != ssize_t(line.size()) || ::close(fd) != 0)
        std::abort(); // a log with an open left out would pass for a program that never made it
    errno = saved;
}

// The mode an open is given only when it may make a file.
mode_t modeOf(int flags, va_list& arguments)
{
    // O_TMPFILE holds O_DIRECTORY's bit, which alone takes no mode.
    const bool makes = (flags & O_CREAT) || (flags & O_TMPFILE) == O_TMPFILE;
    return makes ? mode_t(va_arg(arguments, int)) : 0;
}

template <typename Function> Function next(const char* name)
{
    return reinterpret_cast<Function>(::dlsym(RTLD_NEXT, name));
}

using Open = int (*)(const char*, int, ...);
using OpenAt = int (*)(int, const char*, int, ...);
using OpenFortified = int (*)(const char*, int);
using OpenAtFortified = int (*)(int, const char*, int);
} // namespace

#define ZRV_RECORD_OPEN(name)                                                                      \
    extern "C" int name(const char* path, int flags, ...)                                          \
    {                                                                                              \
        va_list arguments;                                                                         \
        va_start(arguments, flags);                                                                \
        const mode_t mode = modeOf(flags, arguments);                                              \
        va_end(arguments);                                                                         \
        record(AT_FDCWD, path, flags);                                                             \
        static const auto real = next<Open>(#name);                                                \
        return real(path, flags, mode);                                                            \
    }
#define ZRV_RECORD_OPENAT(name)                                                                    \
    extern "C" int name(int folder, const char* path, int flags, ...)                              \
    {                                                                                              \
        va_list arguments;                                                                         \
        va_start(arguments, flags);                                                                \
        const mode_t mode = modeOf(flags, arguments);                                              \
        va_end(arguments);                                                                         \
        record(folder, path, flags);                                                               \
        static const auto real = next<OpenAt>(#name);                                              \
        return real(folder, path, flags, mode);                                                    \
    }
#define ZRV_RECORD_OPEN_FORTIFIED(name)                                                            \
    extern "C" int name(const char* path, int flags)                                               \
    {                                                                                              \
        record(AT_FDCWD, path, flags);                                                             \
        static const auto real = next<OpenFortified>(#name);                                       \
        return real(path, flags);                                                                  \
    }
#define ZRV_RECORD_OPENAT_FORTIFIED(name)                                                          \
    extern "C" int name(int folder, const char* path, int flags)                                   \
    {                                                                                              \
        record(folder, path, flags);                                                               \
        static const auto real = next<OpenAtFortified>(#name);                                     \
        return real(folder, path, flags);                                                          \
    }

ZRV_RECORD_OPEN(open)
ZRV_RECORD_OPEN(open64)
ZRV_RECORD_OPENAT(openat)
ZRV_RECORD_OPENAT(openat64)
ZRV_RECORD_OPEN_FORTIFIED(__open_2)
ZRV_RECORD_OPEN_FORTIFIED(__open64_2)
ZRV_RECORD_OPENAT_FORTIFIED(__openat_2)
ZRV_RECORD_OPENAT_FORTIFIED(__openat64_2)
