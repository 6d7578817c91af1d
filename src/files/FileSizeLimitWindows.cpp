/*
 * An empty body, so callers need no check for the system.
 */
#include "FileSizeLimit.h"

void LetWritesPastTheFileSizeLimitFail()
{
}
