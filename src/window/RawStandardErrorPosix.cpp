#include "RawStandardError.h"

#include <cstdio>
#include <unistd.h>

namespace
{

// The standard error file while it is held: its descriptor, and the unnamed file in its place.
int realError = -1;
std::FILE* held = nullptr;

bool writeAll(int descriptor, const char* bytes, std::size_t size)
{
    while (size > 0) {
        const ssize_t written = ::write(descriptor, bytes, size);
        if (written < 0)
            return false;
        bytes += written;
        size -= std::size_t(written);
    }
    return true;
}

} // namespace

void HoldRawStandardError()
{
    if (held || std::fflush(stderr) != 0)
        return;
    std::FILE* file = std::tmpfile();
    if (!file)
        return;
    const int saved = ::dup(STDERR_FILENO);
    if (saved < 0 || ::dup2(fileno(file), STDERR_FILENO) < 0) {
        // Nothing held: what is said goes where it always goes.
        if (saved >= 0)
            ::close(saved);
        std::fclose(file);
        return;
    }
    realError = saved;
    held = file;
}

bool ReleaseRawStandardError(const QByteArray& first)
{
    if (!held)
        return std::fwrite(first.constData(), 1, std::size_t(first.size()), stderr) ==
                   std::size_t(first.size()) &&
               std::fflush(stderr) == 0;
    bool complete = std::fflush(stderr) == 0 && ::dup2(realError, STDERR_FILENO) >= 0;
    complete = writeAll(STDERR_FILENO, first.constData(), std::size_t(first.size())) && complete;
    char buffer[4096];
    if (::lseek(fileno(held), 0, SEEK_SET) != 0)
        complete = false;
    else
        for (ssize_t got; (got = ::read(fileno(held), buffer, sizeof buffer)) != 0;) {
            if (got < 0 || !writeAll(STDERR_FILENO, buffer, std::size_t(got))) {
                complete = false;
                break;
            }
        }
    complete = ::close(realError) == 0 && complete;
    // A file that only held what was read back: its close has nothing left to lose.
    std::fclose(held);
    held = nullptr;
    realError = -1;
    return complete;
}
