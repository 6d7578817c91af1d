#include "FieldReader.h"

#include <QFileInfo>

#include <cstring>

namespace
{

constexpr qsizetype BufferSize = 64 * 1024;

bool isLineEnd(int c)
{
    return c == '\r' || c == '\n';
}

// The first byte in [p, end) that ends an unquoted field, or end.
const char* findFieldEnd(const char* p, const char* end)
{
    while (p != end && *p != ',' && *p != '\r' && *p != '\n')
        ++p;
    return p;
}

QStringDecoder windows1252Decoder()
{
    QStringDecoder decoder("windows-1252", QStringDecoder::Flag::Stateless);
    if (decoder.isValid())
        return decoder;
    // Qt built without ICU knows no Windows code pages by name; the host's own code page is
    // the next best guess for files made on that host.
    return QStringDecoder(QStringDecoder::System, QStringDecoder::Flag::Stateless);
}

} // namespace

FieldReader::FieldReader(const QString& path) : path_(path), file_(path)
{
    if (!file_.open(QIODevice::ReadOnly | QIODevice::Unbuffered)) {
        if (!QFileInfo::exists(path))
            throw FileFailure(FailureCode::FileNotFound, path,
                              QStringLiteral("the file does not exist"));
        throw FileFailure(FailureCode::PathFileAccessError, path, file_.errorString());
    }
    buffer_.resize(BufferSize);
    chooseEncoding();
}

void FieldReader::close()
{
    file_.close();
    pos_ = end_ = 0;
    eof_ = true;
}

[[noreturn]] void FieldReader::failRead() const
{
    throw FileFailure(FailureCode::DeviceIOError, path_, file_.errorString());
}

bool FieldReader::refill()
{
    if (eof_)
        return false;
    const qint64 n = file_.read(buffer_.data(), buffer_.size());
    if (n < 0)
        failRead();
    pos_ = 0;
    end_ = n;
    eof_ = n == 0;
    return n > 0;
}

int FieldReader::peek()
{
    if (pos_ < end_ || refill())
        return static_cast<unsigned char>(buffer_.at(pos_));
    return EndOfInput;
}

// One pass over the file before the first field: the encoding is a property of the whole file,
// and a Windows-1252 file may look like UTF-8 for many lines before its first accented letter.
void FieldReader::chooseEncoding()
{
    QStringDecoder utf8(QStringDecoder::Utf8);
    bool startsWithBom = false;
    bool first = true;
    while (refill()) {
        const QByteArrayView chunk(buffer_.constData(), end_);
        if (first)
            startsWithBom = chunk.startsWith("\xEF\xBB\xBF");
        first = false;
        const QString ignored = utf8.decode(chunk);
        if (utf8.hasError())
            break;
    }
    // A sequence cut short by the end of the file only shows as an error once more input comes.
    const QString ignored = utf8.decode(QByteArrayView("\n"));
    const bool isUtf8 = !utf8.hasError();

    if (!file_.seek(0))
        failRead();
    pos_ = end_ = 0;
    eof_ = false;

    if (isUtf8) {
        // Each field is decoded on its own; a byte-order mark at its start is a character of
        // the field (U+FEFF), not a mark to drop. The file's own mark is skipped below.
        decoder_ =
            QStringDecoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless |
                                                     QStringDecoder::Flag::ConvertInitialBom);
        if (startsWithBom) {
            refill();
            pos_ = 3;
        }
    } else {
        decoder_ = windows1252Decoder();
    }
}

void FieldReader::skipBlankLines()
{
    if (!atLineStart_)
        return;
    for (int c = peek(); c == ' ' || isLineEnd(c); c = peek())
        ++pos_;
}

void FieldReader::skipSpaces()
{
    while (peek() == ' ')
        ++pos_;
}

bool FieldReader::AtEnd()
{
    skipBlankLines();
    // A comma promises one more field, even when nothing follows it.
    return !fieldPromised_ && peek() == EndOfInput;
}

QString FieldReader::ReadField()
{
    skipBlankLines();
    skipSpaces();
    const int first = peek();
    if (first == EndOfInput) {
        if (fieldPromised_) {
            fieldPromised_ = false;
            return {};
        }
        throw FileFailure(FailureCode::InputPastEndOfFile, path_,
                          QStringLiteral("the file ends where another field was expected "
                                         "(a record is cut short)"));
    }

    field_.clear();
    if (first == '"') {
        ++pos_;
        readQuoted();
        skipToSeparator();
    } else {
        readUnquoted();
    }
    consumeSeparator();
    return decoder_.decode(field_);
}

void FieldReader::readUnquoted()
{
    do {
        const char* begin = buffer_.constData() + pos_;
        const char* stop = findFieldEnd(begin, buffer_.constData() + end_);
        field_.append(begin, stop - begin);
        pos_ += stop - begin;
        if (pos_ < end_)
            break;
    } while (refill());

    qsizetype size = field_.size();
    while (size > 0 && field_.at(size - 1) == ' ')
        --size;
    field_.truncate(size);
}

void FieldReader::readQuoted()
{
    for (;;) {
        const char* begin = buffer_.constData() + pos_;
        const auto* quote = static_cast<const char*>(std::memchr(begin, '"', end_ - pos_));
        if (quote) {
            field_.append(begin, quote - begin);
            pos_ += quote - begin + 1;
            return;
        }
        field_.append(begin, end_ - pos_);
        pos_ = end_;
        if (!refill())
            throw FileFailure(FailureCode::InputPastEndOfFile, path_,
                              QStringLiteral("a quoted field has no closing quote"));
    }
}

void FieldReader::skipToSeparator()
{
    do {
        const char* begin = buffer_.constData() + pos_;
        pos_ += findFieldEnd(begin, buffer_.constData() + end_) - begin;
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
        ++pos_;
        if (c == '\r' && peek() == '\n')
            ++pos_;
        atLineStart_ = true;
    }
}
