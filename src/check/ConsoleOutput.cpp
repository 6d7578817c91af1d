/*
 * Tries the console first; only nullopt, not a failed write, leads on to the UTF-8 bytes.
 */
#include "ConsoleOutput.h"

bool WriteOutput(std::FILE* stream, const QString& text)
{
    if (const std::optional<bool> written = WriteToConsole(stream, text))
        return *written;
    const QByteArray bytes = text.toUtf8();
    return std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stream) == size_t(bytes.size());
}
