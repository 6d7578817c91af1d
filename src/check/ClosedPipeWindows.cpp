/*
 * Satisfies the shared declaration with an empty body; Windows raises no SIGPIPE.
 */
#include "ClosedPipe.h"

void LetWritesToAClosedPipeFail()
{
}
