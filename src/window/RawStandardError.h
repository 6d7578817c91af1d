#pragma once

#include <QByteArray>

// What is written straight to the standard error file while the application object is made,
// past Qt's messages: the Wayland library's own line when it finds no compositor's socket. Held
// from HoldRawStandardError on, so that the program's own line can come first; where nothing
// writes so (Windows), nothing is held.
void HoldRawStandardError();

// Writes `first`, then what was held, to the standard error file, and holds nothing more.
// Returns whether every byte was written.
bool ReleaseRawStandardError(const QByteArray& first = {});
