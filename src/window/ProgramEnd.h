#pragma once

// Ends the process with STATUS once its windows are gone and everything it wrote is out of its
// buffers, without taking Qt down: the install's success is already on disk by then (synced),
// and nothing of the program is left to be done.
[[noreturn]] void EndProgram(int status);
