/*
 * Reads the bytes of a catalogue file into fields in one forward pass and builds records from
 * them. Read settles the encoding of the whole input first, then decodes each field with it, so
 * Decode meets only UTF-8 sequences that sequenceAt has accepted. ReadCountry groups the fields in
 * threes, and FindSight searches the records that gives. Lines splits the same bytes by line ends
 * alone; given the bom of the same Reading, its lines match the places Read reports.
 */
#include "FormatModel.h"

namespace model
{

namespace
{

bool inRange(unsigned char byte, unsigned char low, unsigned char high)
{
    return byte >= low && byte <= high;
}

// The length of the UTF-8 sequence at bytes[i], 0 when none starts there (RFC 3629, table of
// well-formed byte sequences).
int sequenceAt(QByteArrayView bytes, qsizetype i)
{
    // Past the end this gives -1, which no continuation test accepts, so a sequence cut short
    // counts as none.
    auto at = [&](qsizetype k) -> int {
        return k < bytes.size() ? static_cast<unsigned char>(bytes[k]) : -1;
    };
    auto cont = [&](qsizetype k, unsigned char low = 0x80, unsigned char high = 0xBF) {
        return at(k) >= 0 && inRange(static_cast<unsigned char>(at(k)), low, high);
    };
    const int b = at(i);
    // -1 passes here too, so callers must keep i inside the bytes.
    if (b < 0x80)
        return 1;
    if (inRange(b, 0xC2, 0xDF))
        return cont(i + 1) ? 2 : 0;
    // A second byte below 0xA0 would be an overlong form of a code that fits in two bytes.
    if (b == 0xE0)
        return cont(i + 1, 0xA0, 0xBF) && cont(i + 2) ? 3 : 0;
    if (inRange(b, 0xE1, 0xEC) || inRange(b, 0xEE, 0xEF))
        return cont(i + 1) && cont(i + 2) ? 3 : 0;
    // ED A0 80 would be U+D800, so the second byte stops at 0x9F to keep surrogates out.
    if (b == 0xED)
        return cont(i + 1, 0x80, 0x9F) && cont(i + 2) ? 3 : 0;
    if (b == 0xF0)
        return cont(i + 1, 0x90, 0xBF) && cont(i + 2) && cont(i + 3) ? 4 : 0;
    if (inRange(b, 0xF1, 0xF3))
        return cont(i + 1) && cont(i + 2) && cont(i + 3) ? 4 : 0;
    // F4 8F BF BF is U+10FFFF, the last code point.
    if (b == 0xF4)
        return cont(i + 1, 0x80, 0x8F) && cont(i + 2) && cont(i + 3) ? 4 : 0;
    return 0;
}

// 0x80 to 0x9F of Windows-1252; 0: the code page leaves the byte undefined.
constexpr char16_t Windows1252High[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, // 80
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,      // 88
    0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, // 90
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178, // 98
};

bool isSeparator(char c)
{
    return c == ',' || c == '\r' || c == '\n';
}

bool isLineEnd(char c)
{
    return c == '\r' || c == '\n';
}

} // namespace

bool IsUtf8(QByteArrayView bytes)
{
    for (qsizetype i = 0; i < bytes.size();) {
        const int n = sequenceAt(bytes, i);
        if (n == 0)
            return false;
        i += n;
    }
    return true;
}

bool IsUndefinedInWindows1252(unsigned char byte)
{
    return byte >= 0x80 && byte < 0xA0 && Windows1252High[byte - 0x80] == 0;
}

QString Decode(QByteArrayView bytes, bool utf8)
{
    QString text;
    for (qsizetype i = 0; i < bytes.size();) {
        const auto b = static_cast<unsigned char>(bytes[i]);
        if (!utf8) {
            const char16_t high = b >= 0x80 && b < 0xA0 ? Windows1252High[b - 0x80] : 0;
            text += QChar(high ? high : char16_t(b));
            ++i;
            continue;
        }
        // This must not be 0, or i would never advance: check the bytes with IsUtf8 before passing
        // utf8 as true.
        const int n = sequenceAt(bytes, i);
        // The mask keeps the lead byte's payload: for E2 82 AC, n is 3, the mask 0x0F and the
        // start 2; the loop makes it 0x82, then 0x20AC.
        char32_t code = n == 1 ? b : b & (0xFF >> (n + 1));
        for (int k = 1; k < n; ++k)
            code = (code << 6) | (static_cast<unsigned char>(bytes[i + k]) & 0x3F);
        // QChar holds 16 bits, so U+1F600 becomes the surrogate pair D83D DE00.
        if (code >= 0x10000) {
            text += QChar(char16_t(0xD800 + ((code - 0x10000) >> 10)));
            text += QChar(char16_t(0xDC00 + ((code - 0x10000) & 0x3FF)));
        } else {
            text += QChar(char16_t(code));
        }
        i += n;
    }
    return text;
}

Reading Read(QByteArrayView s)
{
    Reading r;
    r.utf8 = IsUtf8(s);
    const qsizetype n = s.size();
    const bool bom = s.startsWith("\xEF\xBB\xBF");
    // In a file that is not valid UTF-8 the three bytes stay part of the first field and count in
    // its columns.
    r.bom = bom && r.utf8 ? 3 : 0;
    // An encoding is chosen at a byte-order mark, or once a field holds a byte outside ASCII.
    bool encodingKnown = bom;

    qsizetype i = r.bom;
    qint64 line = 1;
    qsizetype lineStart = i;
    bool atLineStart = true;
    bool promised = false; // a comma was read: one more field comes, even at the end
    bool blank = false;
    // The line end whose first byte is s[i], within [i, limit).
    auto endLine = [&](qsizetype limit) {
        // CR LF is one line end. The post-increments below let only the first lone CR and the
        // first lone LF record their line.
        const bool pair = s[i] == '\r' && i + 1 < limit && s[i + 1] == '\n';
        if (pair)
            ++r.lineEnds.crlf;
        else if (s[i] == '\r' && r.lineEnds.loneCr++ == 0)
            r.lineEnds.firstLoneCrLine = line;
        else if (s[i] == '\n' && r.lineEnds.loneLf++ == 0)
            r.lineEnds.firstLoneLfLine = line;
        i += pair ? 2 : 1;
        ++line;
        lineStart = i;
    };
    auto place = [&] { return Place{line, i - lineStart + 1}; };

    for (;;) {
        // Line ends are skipped only at a line's start, so blank lines give no field, while a line
        // end right after a comma ends an empty one.
        while (i < n && (s[i] == ' ' || (atLineStart && isLineEnd(s[i])))) {
            if (s[i] == ' ') {
                ++i;
            } else {
                endLine(n);
                blank = true;
            }
        }
        // Set before each field is read, so an unclosed quote leaves its own place here.
        r.end = place();
        // "a," gives two fields, the second empty; "a" with a line end after it gives one.
        if (i == n && !promised)
            return r;

        Field f;
        f.place = place();
        f.afterBlankLine = blank;
        blank = false;
        if (i < n && s[i] == '"') {
            f.quoted = true;
            // There is no escape for a quote: "a""b" has the value a, and the rest up to the
            // separator is dropped.
            qsizetype close = i + 1;
            while (close < n && s[close] != '"')
                ++close;
            if (close == n) {
                r.unclosedQuote = true;
                return r;
            }
            f.bytes = s.sliced(i + 1, close - i - 1).toByteArray();
            // The value is walked again so that line ends inside the quotes move line and
            // lineStart on.
            for (++i; i < close;) {
                if (isLineEnd(s[i]))
                    endLine(close);
                else
                    ++i;
            }
            ++i;
            const qsizetype after = i;
            while (i < n && !isSeparator(s[i]))
                ++i;
            f.textAfterQuote = i != after;
        } else {
            const qsizetype begin = i;
            while (i < n && !isSeparator(s[i]))
                ++i;
            qsizetype end = i;
            while (end > begin && s[end - 1] == ' ')
                --end;
            f.bytes = s.sliced(begin, end - begin).toByteArray();
            f.trailingSpaces = end != i;
        }
        // Once set this stays set, so plain ASCII fields before the first other byte keep
        // decodesUtf8 false, and later ones follow r.utf8.
        for (const char c : f.bytes)
            encodingKnown = encodingKnown || static_cast<unsigned char>(c) >= 0x80;
        f.decodesUtf8 = encodingKnown && r.utf8;
        f.text = Decode(f.bytes, r.utf8);
        r.fields.push_back(f);

        promised = false;
        if (i < n && s[i] == ',') {
            ++i;
            promised = true;
            atLineStart = false;
        } else if (i < n) {
            endLine(n);
            atLineStart = true;
        }
    }
}

std::vector<Line> Lines(QByteArrayView s, qsizetype bom)
{
    // There is at least one line, even for no bytes, and a file that closes with a line end has an
    // empty last line.
    std::vector<Line> lines{{bom, 0, 0}};
    for (qsizetype i = bom; i < s.size(); ++i) {
        if (!isLineEnd(s[i]))
            continue;
        const bool pair = s[i] == '\r' && i + 1 < s.size() && s[i + 1] == '\n';
        lines.back().length = i - lines.back().start;
        lines.back().end = pair ? 'p' : s[i] == '\r' ? 'r' : 'n';
        i += pair ? 1 : 0;
        lines.push_back({i + 1, 0, 0});
    }
    lines.back().length = s.size() - lines.back().start;
    return lines;
}

Country ReadCountry(const Reading& reading)
{
    Country c;
    const std::vector<Field>& f = reading.fields;
    std::size_t k = 0;
    // Line ends play no part: seven fields make two records wherever the lines break, and the one
    // left over sets failed.
    for (; k + 3 <= f.size(); k += 3)
        c.records.push_back({f[k].text, f[k + 1].text, f[k + 2].text, f[k].place});
    c.failed = reading.unclosedQuote || k != f.size();
    c.failure = reading.end;
    QString previous; // a first record without a fighter is not listed
    for (const Record& record : c.records) {
        // Only neighbours are compared, so records of A, A, B, A list A, B, A.
        if (record.fighter != previous)
            c.fighters.append(record.fighter);
        previous = record.fighter;
    }
    return c;
}

Lookup FindSight(const Country& country, const QString& fighter, const QString& year)
{
    // The first match wins, and a record read before the point of failure is still found with
    // failed false.
    for (const Record& record : country.records)
        if (record.fighter == fighter && record.year == year)
            return {record.sight, false};
    return {std::nullopt, country.failed};
}

} // namespace model
