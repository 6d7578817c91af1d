#include "FieldReader.h"

#include "ByteScan.h"
#include "FileOpening.h"
#include "Windows1252.h"

#include <cstring>

namespace
{

bool isLineEnd(int c)
{
    return c == '\r' || c == '\n';
}

qsizetype withoutTrailingSpaces(const char* data, qsizetype size)
{
    while (size > 0 && data[size - 1] == ' ')
        --size;
    return size;
}

} // namespace

FieldReader::FieldReader(const FileToRead& file, FileRole role) : path_(file.path()), role_(role)
{
    file_ = OpenDeviceForReading(file, role_, QIODevice::ReadOnly | QIODevice::Unbuffered);
    size_ = file_->size();
    if (size_ > MaxFileSize)
        throw FileFailure(FailureCode::FileTooLarge, role_, path_,
                          QStringLiteral("the file holds %1 bytes, more than the %2 MiB that ZRV "
                                         "reads of a catalogue's text file")
                              .arg(size_)
                              .arg(MaxFileSize >> 20));
    buffer_.resize(BufferSize);
    if (refill() && QByteArrayView(buffer_.constData(), end_).startsWith("\xEF\xBB\xBF")) {
        if (chooseEncoding())
            lineStart_ = pos_ = 3;
    }
}

[[noreturn]] void FieldReader::failRead() const
{
    throw FileFailure(FailureCode::DeviceIOError, role_, path_, file_->errorString());
}

bool FieldReader::refill()
{
    if (eof_)
        return false;
    const qint64 n = readAtMost(buffer_.data(), buffer_.size());
    bufferStart_ += end_;
    pos_ = 0;
    end_ = n;
    eof_ = n == 0;
    return n > 0;
}

// Reads on from the file's position, to the size it had when it was looked at at most.
qint64 FieldReader::readAtMost(char* data, qint64 size)
{
    const qint64 n = file_->read(data, qBound<qint64>(0, size_ - file_->pos(), size));
    if (n < 0)
        failRead();
    return n;
}

// One pass over the whole file, the first time a field holds a byte outside ASCII: the
// encoding is a property of the whole file, and a Windows-1252 file may look like UTF-8 for
// many lines before its first accented letter. Reading then goes on where it was.
bool FieldReader::chooseEncoding()
{
    const qint64 resume = file_->pos();
    if (!file_->seek(0))
        failRead();
    QStringDecoder utf8(QStringDecoder::Utf8);
    QByteArray chunk(BufferSize, Qt::Uninitialized);
    for (qint64 n; !utf8.hasError() && (n = readAtMost(chunk.data(), chunk.size())) != 0;) {
        const QString ignored = utf8.decode(QByteArrayView(chunk.constData(), n));
    }
    // A sequence cut short by the end of the file only shows as an error once more input comes.
    const QString ignored = utf8.decode(QByteArrayView("\n"));
    if (!file_->seek(resume))
        failRead();

    encodingChosen_ = true;
    utf8_ = !utf8.hasError();
    if (!utf8_)
        return false;
    // Each field is decoded on its own; a byte-order mark at its start is a character of the
    // field (U+FEFF), not a mark to drop. The file's own mark is skipped when it is opened.
    utf8Decoder_ =
        QStringDecoder(QStringDecoder::Utf8,
                       QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
    return true;
}

// Skips the spaces before a field and, at the start of a line, blank lines too.
void FieldReader::skipToField()
{
    for (int c = peek();; c = peek()) {
        if (c == ' ') {
            ++pos_;
        } else if (atLineStart_ && isLineEnd(c)) {
            consumeLineEnd(c);
            blankLineSkipped_ = true;
        } else {
            return;
        }
    }
}

// CR LF, a lone CR or a lone LF, whose first byte is at pos_.
void FieldReader::consumeLineEnd(int first)
{
    ++pos_;
    const bool pair = first == '\r' && peek() == '\n';
    if (pair)
        ++pos_;
    lineEnded(first, pair, offset());
}

// The line ends inside a quoted field, whose content [begin, end) starts at file offset
// `start`. They are part of the field, but every later field's line counts them.
void FieldReader::countQuotedLineEnds(const char* begin, const char* end, qint64 start)
{
    for (const char* p = ByteScan::findLineEnd(begin, end); p != end;
         p = ByteScan::findLineEnd(p, end)) {
        const char first = *p;
        const bool pair = first == '\r' && p + 1 != end && p[1] == '\n';
        p += pair ? 2 : 1;
        lineEnded(first, pair, start + (p - begin));
    }
}

// A line ends, the next starting at file offset `next`; `pair` for CR LF.
void FieldReader::lineEnded(int first, bool pair, qint64 next)
{
    if (pair)
        ++lineEnds_.crlf;
    else if (first == '\r' && lineEnds_.loneCr++ == 0)
        lineEnds_.firstLoneCrLine = line_;
    else if (first == '\n' && lineEnds_.loneLf++ == 0)
        lineEnds_.firstLoneLfLine = line_;
    ++line_;
    lineStart_ = next;
}

bool FieldReader::AtEnd()
{
    skipToField();
    // A comma promises one more field, even when nothing follows it.
    return !fieldPromised_ && peek() == EndOfInput;
}

QString FieldReader::ReadField()
{
    skipToField();
    const int first = peek();
    fieldPlace_ = {line_, offset() - lineStart_ + 1};
    fieldQuoted_ = first == '"';
    fieldAfterBlankLine_ = blankLineSkipped_;
    blankLineSkipped_ = false;
    fieldHadTrailingSpaces_ = false;
    fieldHadTextAfterQuote_ = false;
    if (first == EndOfInput) {
        if (fieldPromised_) {
            fieldPromised_ = false;
            return {};
        }
        throw FileFailure(FailureCode::InputPastEndOfFile, role_, path_,
                          QStringLiteral("the file ends where another field was expected "
                                         "(a record is cut short)"));
    }

    QString field;
    if (first == '"') {
        ++pos_;
        field = readQuoted();
        const qint64 closed = offset();
        skipToSeparator();
        fieldHadTextAfterQuote_ = offset() != closed;
    } else {
        field = readUnquoted();
    }
    consumeSeparator();
    return field;
}

QString FieldReader::readUnquoted()
{
    const char* begin = buffer_.constData() + pos_;
    const char* stop = ByteScan::findFieldEnd(begin, buffer_.constData() + end_);
    pos_ += stop - begin;
    if (pos_ < end_) {
        const qsizetype size = withoutTrailingSpaces(begin, stop - begin);
        fieldHadTrailingSpaces_ = size != stop - begin;
        return makeField(begin, size);
    }

    // The field runs on past the buffer.
    field_.clear();
    field_.append(begin, stop - begin);
    while (refill()) {
        begin = buffer_.constData() + pos_;
        stop = ByteScan::findFieldEnd(begin, buffer_.constData() + end_);
        field_.append(begin, stop - begin);
        pos_ += stop - begin;
        if (pos_ < end_)
            break;
    }
    const qsizetype size = withoutTrailingSpaces(field_.constData(), field_.size());
    fieldHadTrailingSpaces_ = size != field_.size();
    return makeField(field_.constData(), size);
}

QString FieldReader::readQuoted()
{
    const qint64 start = offset();
    const char* begin = buffer_.constData() + pos_;
    // Most quoted fields close in the buffer at hand and hold no line end: one pass finds that.
    const char* bufferEnd = buffer_.constData() + end_;
    if (const char* stop = ByteScan::findFirstOf<'"', '\r', '\n'>(begin, bufferEnd);
        stop != bufferEnd && *stop == '"') {
        pos_ += stop - begin + 1;
        return makeField(begin, stop - begin);
    }
    // A line end inside the field, or a field that runs on past the buffer.
    auto* quote = static_cast<const char*>(std::memchr(begin, '"', end_ - pos_));
    if (quote) {
        pos_ += quote - begin + 1;
        countQuotedLineEnds(begin, quote, start);
        return makeField(begin, quote - begin);
    }

    // The field runs on past the buffer.
    field_.clear();
    field_.append(begin, end_ - pos_);
    pos_ = end_;
    for (;;) {
        if (!refill())
            throw FileFailure(FailureCode::InputPastEndOfFile, role_, path_,
                              QStringLiteral("a quoted field has no closing quote"));
        begin = buffer_.constData() + pos_;
        quote = static_cast<const char*>(std::memchr(begin, '"', end_ - pos_));
        if (quote) {
            field_.append(begin, quote - begin);
            pos_ += quote - begin + 1;
            countQuotedLineEnds(field_.constData(), field_.constData() + field_.size(), start);
            return makeField(field_.constData(), field_.size());
        }
        field_.append(begin, end_ - pos_);
        pos_ = end_;
    }
}

QString FieldReader::makeField(const char* data, qsizetype size)
{
    if (!ByteScan::isAscii(data, size)) {
        if (!encodingChosen_)
            chooseEncoding();
        if (utf8_)
            return utf8Decoder_.decode(QByteArrayView(data, size));
        return DecodeWindows1252(QByteArrayView(data, size));
    }
    // ASCII reads the same in either encoding. Most callers look at a field and let it go
    // before the next one; then its text is no longer shared and its storage serves again.
    if (!fieldText_.isDetached())
        return fieldText_ = QString::fromLatin1(data, size);
    fieldText_.resize(size);
    char16_t* out = reinterpret_cast<char16_t*>(fieldText_.data());
    for (qsizetype i = 0; i < size; ++i)
        out[i] = static_cast<unsigned char>(data[i]);
    return fieldText_;
}

void FieldReader::skipToSeparator()
{
    do {
        const char* begin = buffer_.constData() + pos_;
        pos_ += ByteScan::findFieldEnd(begin, buffer_.constData() + end_) - begin;
        if (pos_ < end_)
            return;
    } while (refill());
}

void FieldReader::consumeSeparator()
{
    const int c = peek();
    if (c == ',') {
        ++pos_;
        fieldPromised_ = true;
        atLineStart_ = false;
        return;
    }
    fieldPromised_ = false;
    if (isLineEnd(c)) {
        consumeLineEnd(c);
        atLineStart_ = true;
    }
}
