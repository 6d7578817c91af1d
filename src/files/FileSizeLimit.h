#pragma once

// Under a file size limit (ulimit -f) a write past the limit raises SIGXFSZ, which ends the
// process without a word. Called first thing in each program: from then on such a write fails with
// "File too large", like any failed write, and the program reports it. Nothing on Windows,
// which has no such limit.
void LetWritesPastTheFileSizeLimitFail();
