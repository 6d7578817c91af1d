// The letter-case rule of the lookup held to Windows' own: for each of the 65,536 UTF-16 units,
// its upper case against RtlUpcaseUnicodeChar's (ntdll); for each unit and each other unit Qt
// gives as its upper, lower, title or folded case, whether the lookup takes the two for one
// name against the ordinal comparison that ignores case (CompareStringOrdinal); and the same
// for each letter past U+FFFF, a surrogate pair, with its upper and lower case. Every unit and
// pair that differs is printed.
#include "FileNameCase.h"

#include <QChar>
#include <QString>

#include <algorithm>
#include <cstdio>
#include <iterator>

#include <windows.h>

namespace
{

using Upcase = WCHAR(WINAPI*)(WCHAR);

QString hex(char16_t unit)
{
    return QStringLiteral("U+%1").arg(unsigned(unit), 4, 16, QLatin1Char('0')).toUpper();
}

} // namespace

int main()
{
    const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    const auto upcase = ntdll ? reinterpret_cast<Upcase>(reinterpret_cast<void*>(
                                    GetProcAddress(ntdll, "RtlUpcaseUnicodeChar")))
                              : nullptr;
    if (!upcase) {
        std::printf("FAIL: ntdll has no RtlUpcaseUnicodeChar\n");
        return 1;
    }

    int upperCases = 0;
    for (char32_t c = 0; c <= 0xffff; ++c) {
        const char16_t unit = char16_t(c);
        const char16_t windows = upcase(unit);
        const char16_t ours = FileNameUpperCase(unit);
        if (windows == ours)
            continue;
        ++upperCases;
        std::printf("FAIL: %s: Windows' upper case is %s, the lookup's %s\n", qPrintable(hex(unit)),
                    qPrintable(hex(windows)), qPrintable(hex(ours)));
    }

    int pairs = 0;
    int compared = 0;
    for (char32_t c = 0; c <= 0xffff; ++c) {
        const char16_t unit = char16_t(c);
        const QChar u(unit);
        const char16_t others[] = {u.toUpper().unicode(), u.toLower().unicode(),
                                   u.toTitleCase().unicode(), u.toCaseFolded().unicode()};
        for (std::size_t i = 0; i < std::size(others); ++i) {
            const char16_t other = others[i];
            if (other == unit || std::find(others, others + i, other) != others + i)
                continue;
            ++compared;
            const wchar_t a[] = {wchar_t(unit)};
            const wchar_t b[] = {wchar_t(other)};
            const bool windows = CompareStringOrdinal(a, 1, b, 1, TRUE) == CSTR_EQUAL;
            const bool ours = SameNameIgnoringCase(QStringView(&unit, 1), QStringView(&other, 1));
            if (windows == ours)
                continue;
            ++pairs;
            std::printf("FAIL: %s and %s: Windows takes them for %s, the lookup for %s\n",
                        qPrintable(hex(unit)), qPrintable(hex(other)), windows ? "one name" : "two",
                        ours ? "one name" : "two");
        }
    }

    // Letters past U+FFFF, written as surrogate pairs, with their upper and lower case.
    for (char32_t c = 0x10000; c <= 0x10ffff; ++c) {
        for (const char32_t other : {QChar::toUpper(c), QChar::toLower(c)}) {
            if (other == c)
                continue;
            ++compared;
            const QString a = QString::fromUcs4(&c, 1);
            const QString b = QString::fromUcs4(&other, 1);
            const bool windows =
                CompareStringOrdinal(reinterpret_cast<const wchar_t*>(a.utf16()), 2,
                                     reinterpret_cast<const wchar_t*>(b.utf16()), 2,
                                     TRUE) == CSTR_EQUAL;
            const bool ours = SameNameIgnoringCase(a, b);
            if (windows == ours)
                continue;
            ++pairs;
            std::printf("FAIL: U+%X and U+%X: Windows takes them for %s, the lookup for %s\n",
                        unsigned(c), unsigned(other), windows ? "one name" : "two",
                        ours ? "one name" : "two");
        }
    }

    std::printf("%s: %d of 65536 units with another upper case, %d of %d pairs compared "
                "otherwise\n",
                upperCases == 0 && pairs == 0 ? "PASS" : "FAIL", upperCases, pairs, compared);
    return upperCases == 0 && pairs == 0 ? 0 : 1;
}
