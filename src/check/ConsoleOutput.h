#pragma once

#include <QString>

#include <cstdio>
#include <optional>

// Writes text to standard output or standard error: as UTF-8 to a file or a pipe, where other
// programs read it; on Windows, to a console through the console's own API in UTF-16, so that
// names print as written whatever the console's code page. False when the text was not written
// whole.
bool WriteOutput(std::FILE* stream, const QString& text);

// The part only Windows has (ConsoleWindows.cpp; ConsoleNone.cpp elsewhere): the text written
// to the console the stream is, or nullopt when it is no console.
std::optional<bool> WriteToConsole(std::FILE* stream, const QString& text);
