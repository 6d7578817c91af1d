/*
 * Ignores SIGPIPE for the whole process, so such a write returns EPIPE.
 */
#include "ClosedPipe.h"

#include <csignal>

void LetWritesToAClosedPipeFail()
{
    std::signal(SIGPIPE, SIG_IGN);
}
