#pragma once

// Memory that runs out ends zrv-check with a word and status 2 (nothing could be checked),
// never with a signal: at a failed `new` at once, and at a std::bad_alloc wherever it is
// thrown, even through Qt's containers, which let none pass them and so end the program.
// Called first thing; `status` is the exit status for it.
void EndWithAWordWhenMemoryRunsOut(int status);

// What a failed allocation ends in: the word on standard error and that status. Nothing is
// allocated on the way, and no finding not yet printed is printed.
[[noreturn]] void EndForWantOfMemory();
