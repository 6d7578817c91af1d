#include "ConsoleOutput.h"

#include <io.h>
#include <windows.h>

// A console shows the bytes written to it in its own code page (850, 1252, 866...), never in
// UTF-8 unless set so; WriteConsoleW takes the text itself.
std::optional<bool> WriteToConsole(std::FILE* stream, const QString& text)
{
    const intptr_t handle = _get_osfhandle(_fileno(stream));
    DWORD mode = 0;
    if (handle == -1 || !GetConsoleMode(reinterpret_cast<HANDLE>(handle), &mode))
        return std::nullopt;
    if (std::fflush(stream) != 0) // whatever went there by the C library first
        return false;
    const auto* next = reinterpret_cast<const wchar_t*>(text.utf16());
    qsizetype left = text.size();
    while (left > 0) {
        DWORD written = 0;
        qsizetype part = qMin<qsizetype>(left, 8192);
        if (part < left && QChar::isHighSurrogate(next[part - 1]))
            --part; // a character is never split between two writes
        if (!WriteConsoleW(reinterpret_cast<HANDLE>(handle), next, DWORD(part), &written,
                           nullptr) ||
            written == 0)
            return false;
        next += written;
        left -= written;
    }
    return true;
}
