#include "OutOfMemory.h"

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <new>

namespace
{

int statusForIt = 2;
std::terminate_handler ending = nullptr;

void endUnlessMemoryRanOut()
{
    if (const std::exception_ptr thrown = std::current_exception()) {
        try {
            std::rethrow_exception(thrown);
        } catch (const std::bad_alloc&) {
            EndForWantOfMemory();
        } catch (...) {
        }
    }
    if (ending)
        ending();
    std::abort();
}

} // namespace

void EndWithAWordWhenMemoryRunsOut(int status)
{
    statusForIt = status;
    std::set_new_handler(EndForWantOfMemory);
    ending = std::set_terminate(endUnlessMemoryRanOut);
}

void EndForWantOfMemory()
{
    // Standard error is unbuffered: the text goes out as it is, with no memory to take.
    std::fputs("zrv-check: the memory ran out while checking the catalogue\n", stderr);
    std::_Exit(statusForIt);
}
