#pragma once

#include "FileFailure.h"
#include "FileOpening.h"

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QStringDecoder>

#include <memory>

// The size of the buffer the file is read through: a build may choose another (the fuzz build
// takes a tiny one, so that short inputs put fields across many of its ends).
#ifndef ZRV_FIELD_READER_BUFFER_SIZE
#define ZRV_FIELD_READER_BUFFER_SIZE 65536
#endif

// Reads the comma-separated text fields of one catalogue file, front to back, one at a time.
//
// The syntax, shared by every catalogue file:
//  - a field ends at a comma or at a line end (CR LF, a lone CR or a lone LF); the separator
//    is consumed with the field;
//  - spaces before a field are skipped, spaces after an unquoted field are dropped;
//  - a field that begins with a double quote runs to the next double quote, line ends and
//    commas included; whatever follows the closing quote up to the separator is dropped;
//  - blank lines (nothing but spaces) yield no field, so a file may end in any number of them;
//  - a comma always promises a field: "a," ends in an empty field, even at the end of the file.
//
// A file that is valid UTF-8 is decoded as UTF-8 (a byte-order mark at its start dropped);
// any other as Windows-1252. Fields of plain ASCII read the same either way, so the file is
// only checked for UTF-8 once a field holds another byte. The file is read through a
// fixed-size buffer, so memory depends on the longest field, never on the size of the file.
//
// A catalogue's text file is a few kilobytes; one larger than MaxFileSize (16 MiB) is refused
// when it is opened (FileTooLarge), before any of it is read, since what its readers keep of it
// (a list's entries, a checker's names) grows with it. The size is looked at on the file that
// was opened, and no more than that size is read, however the file grows meanwhile.
//
// While it reads, the reader counts lines and notes a few things a catalogue checker reports
// and the program ignores: where each field starts, which kinds of line end the file uses,
// blank lines before a field, trailing spaces and text after a closing quote.
class FieldReader
{
public:
    static constexpr qsizetype BufferSize = ZRV_FIELD_READER_BUFFER_SIZE;
    static constexpr qint64 MaxFileSize = 16 << 20;
    // A byte-order mark is looked for in the first buffer.
    static_assert(BufferSize >= 3, "the field reader's buffer holds a byte-order mark");

    // Opens the file; throws FileFailure, with FileNotFound when the file does not exist and
    // FileTooLarge when it is larger than MaxFileSize. Every failure names the file's role. The
    // file is released when the reader goes, on every path.
    FieldReader(const FileToRead& file, FileRole role);
    FieldReader(const FieldReader&) = delete;
    FieldReader& operator=(const FieldReader&) = delete;

    // True when nothing but blank lines remains to be read and no comma promised a field.
    bool AtEnd();
    // The next field; throws FileFailure with InputPastEndOfFile when the file ends before a
    // field could be read or inside a quoted field.
    QString ReadField();

    const QString& path() const { return path_; }

    // Where a field starts: its line and column, both counted from 1. The column counts bytes
    // from the start of the line (a UTF-8 byte-order mark is not counted), so a tab is one
    // column and an accented letter of a UTF-8 file two.
    struct Place {
        qint64 line = 1;
        qint64 column = 1;
    };
    // The place of the field last read, or of the one ReadField failed on: its first byte
    // after the skipped spaces, its opening quote if it has one; the end of the file when a
    // record is cut short.
    Place fieldPlace() const { return fieldPlace_; }
    bool fieldQuoted() const { return fieldQuoted_; }
    bool fieldAfterBlankLine() const { return fieldAfterBlankLine_; }
    bool fieldHadTrailingSpaces() const { return fieldHadTrailingSpaces_; }
    bool fieldHadTextAfterQuote() const { return fieldHadTextAfterQuote_; }

    // The line ends read so far, by kind, with the line each lone kind first ended (0: none).
    struct LineEnds {
        qint64 crlf = 0;
        qint64 loneCr = 0;
        qint64 loneLf = 0;
        qint64 firstLoneCrLine = 0;
        qint64 firstLoneLfLine = 0;
    };
    const LineEnds& lineEnds() const { return lineEnds_; }
    // Whether the file is read as UTF-8; known once a field held a byte outside ASCII, and
    // false until then (every such field reads the same either way).
    bool decodesUtf8() const { return encodingChosen_ && utf8_; }

private:
    static constexpr int EndOfInput = -1;

    int peek()
    {
        if (pos_ < end_ || refill())
            return static_cast<unsigned char>(buffer_.constData()[pos_]);
        return EndOfInput;
    }
    bool refill();
    qint64 readAtMost(char* data, qint64 size); // never past size_
    bool chooseEncoding();                      // true: UTF-8
    void skipToField();
    void consumeLineEnd(int first);
    void countQuotedLineEnds(const char* begin, const char* end, qint64 start);
    void lineEnded(int first, bool pair, qint64 next);
    qint64 offset() const { return bufferStart_ + pos_; }
    QString readUnquoted();
    QString readQuoted();
    QString makeField(const char* data, qsizetype size);
    void skipToSeparator();
    void consumeSeparator();
    [[noreturn]] void failRead() const;

    QString path_;
    FileRole role_;
    std::unique_ptr<QIODevice> file_; // a file on disk, or an archive entry's bytes
    qint64 size_ = 0;                 // as looked at when opened: what is read of the file
    QByteArray buffer_;
    qsizetype pos_ = 0;
    qsizetype end_ = 0;
    bool eof_ = false;
    QByteArray field_;  // a field that runs across refills of the buffer
    QString fieldText_; // the last ASCII field, reused once the caller lets go of it
    bool encodingChosen_ = false;
    bool utf8_ = false;
    QStringDecoder utf8Decoder_;
    bool atLineStart_ = true;
    bool fieldPromised_ = false;

    qint64 bufferStart_ = 0; // the file offset of buffer_[0]
    qint64 line_ = 1;
    qint64 lineStart_ = 0; // the file offset where line_ starts
    LineEnds lineEnds_;
    bool blankLineSkipped_ = false;
    Place fieldPlace_;
    bool fieldQuoted_ = false;
    bool fieldAfterBlankLine_ = false;
    bool fieldHadTrailingSpaces_ = false;
    bool fieldHadTextAfterQuote_ = false;
};
