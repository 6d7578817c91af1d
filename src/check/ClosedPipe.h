#pragma once

// A write to a pipe whose reader has gone (zrv-check | head -1) raises SIGPIPE, which ends the
// process without a word and with a status no manual promises. Called first thing in zrv-check:
// from then on such a write fails with "Broken pipe", like any failed write, and the findings
// are reported as not printed whole. Nothing on Windows, where such a write only fails.
void LetWritesToAClosedPipeFail();
