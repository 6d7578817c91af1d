#include "ConsoleOutput.h"

// Terminals here take UTF-8 like files and pipes.
std::optional<bool> WriteToConsole(std::FILE*, const QString&)
{
    return std::nullopt;
}
