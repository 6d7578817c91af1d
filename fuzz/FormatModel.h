#pragma once

// A second reading of the catalogue format, written from its rules alone ("The catalogue
// format" in docs/pack-authors.md and the reader's own list of them) to hold the readers
// to: one byte after another, no buffer, no search, no code shared with them. Where it and a
// reader disagree, one of the two is wrong, and the input shows which.

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace model
{

// Whether the bytes are UTF-8 as RFC 3629 defines it: no overlong forms, no surrogates,
// nothing past U+10FFFF, no sequence cut short.
bool IsUtf8(QByteArrayView bytes);
// UTF-8 (the bytes must be valid) or Windows-1252, whose five undefined bytes become the C1
// controls of the same value.
QString Decode(QByteArrayView bytes, bool utf8);
bool IsUndefinedInWindows1252(unsigned char byte);

struct Place {
    qint64 line = 1;
    qint64 column = 1; // bytes from the start of the line, counted from 1
    friend bool operator==(const Place&, const Place&) = default;
};

struct Field {
    QByteArray bytes; // the value as it is in the file, without its quotes
    QString text;
    Place place; // its first byte after the skipped spaces, its opening quote if it has one
    bool quoted = false;
    bool afterBlankLine = false;
    bool trailingSpaces = false;
    bool textAfterQuote = false;
    bool decodesUtf8 = false; // what the reader knows once it has read this field
};

struct LineEnds {
    qint64 crlf = 0;
    qint64 loneCr = 0;
    qint64 loneLf = 0;
    qint64 firstLoneCrLine = 0;
    qint64 firstLoneLfLine = 0;
    friend bool operator==(const LineEnds&, const LineEnds&) = default;
};

// Every field of a file, read to its end or to a quote that never closes.
struct Reading {
    bool utf8 = false;
    qsizetype bom = 0; // the bytes of a byte-order mark that are no part of the first line
    std::vector<Field> fields;
    bool unclosedQuote = false;
    // Where the next field would start: the unclosed quote, or the end of the file.
    Place end;
    LineEnds lineEnds; // every line end read up to there
};

Reading Read(QByteArrayView file);

// The offset of each line's first byte and the line's length without its line end, a
// UTF-8 file's byte-order mark no part of line 1: the bounds every place must lie in.
struct Line {
    qsizetype start = 0;
    qsizetype length = 0;
    char end = 0; // 0: the end of the file; 'r': lone CR; 'n': lone LF; 'p': CR LF
};
std::vector<Line> Lines(QByteArrayView file, qsizetype bom);

struct Record {
    QString fighter, year, sight;
    Place place;
};

// A country file: its complete records, and whether reading them fails after the last one
// (a record cut short or a quote that never closes), and where.
struct Country {
    std::vector<Record> records;
    bool failed = false;
    Place failure;
    QStringList fighters; // the fighter list the window shows
};

Country ReadCountry(const Reading& reading);

// The sight of the first record for a fighter and year; failed: the file fails before one.
struct Lookup {
    std::optional<QString> sight;
    bool failed = false;
};
Lookup FindSight(const Country& country, const QString& fighter, const QString& year);

} // namespace model
