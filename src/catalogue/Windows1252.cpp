/*
 * Maps each byte to one UTF-16 unit, and recognises the undefined bytes as the table entries that
 * map to themselves.
 */
#include "Windows1252.h"

namespace
{

// 0x80 to 0x9F; every other byte is the Latin-1 character of the same value.
constexpr char16_t Block80[32] = {
    u'\u20AC', u'\u0081', u'\u201A', u'\u0192', u'\u201E', u'\u2026', u'\u2020', u'\u2021',
    u'\u02C6', u'\u2030', u'\u0160', u'\u2039', u'\u0152', u'\u008D', u'\u017D', u'\u008F',
    u'\u0090', u'\u2018', u'\u2019', u'\u201C', u'\u201D', u'\u2022', u'\u2013', u'\u2014',
    u'\u02DC', u'\u2122', u'\u0161', u'\u203A', u'\u0153', u'\u009D', u'\u017E', u'\u0178',
};

} // namespace

QString DecodeWindows1252(QByteArrayView bytes)
{
    QString text(bytes.size(), Qt::Uninitialized);
    char16_t* out = reinterpret_cast<char16_t*>(text.data());
    for (const char byte : bytes) {
        // Plain char may be signed: without the cast, bytes from 0x80 up could be negative and
        // miss the table.
        const auto b = static_cast<unsigned char>(byte);
        *out++ = b >= 0x80 && b < 0xA0 ? Block80[b - 0x80] : char16_t(b);
    }
    return text;
}

bool IsUndefinedInWindows1252(QChar decoded)
{
    const char16_t c = decoded.unicode();
    // 0x81 maps to itself, so U+0081 gives true; 0x80 maps to U+20AC, so U+0080 gives false.
    return c >= 0x80 && c < 0xA0 && Block80[c - 0x80] == c;
}
