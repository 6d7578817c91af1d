#include "RawStandardError.h"

#include <cstdio>

// Nothing on Windows writes to the standard error file behind Qt's messages while the
// application object is made: nothing is held.
void HoldRawStandardError()
{
}

bool ReleaseRawStandardError(const QByteArray& first)
{
    return std::fwrite(first.constData(), 1, std::size_t(first.size()), stderr) ==
               std::size_t(first.size()) &&
           std::fflush(stderr) == 0;
}
