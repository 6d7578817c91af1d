/*
 * Ignores the signal for the whole process, so one call covers all threads.
 */
#include "FileSizeLimit.h"

#include <csignal>

void LetWritesPastTheFileSizeLimitFail()
{
    std::signal(SIGXFSZ, SIG_IGN);
}
