// Reads every field of any input, field by field, and checks what the syntax promises, that
// each field is decoded as the whole file is: UTF-8 when all of it is valid UTF-8,
// Windows-1252 otherwise, and that the place the reader gives each field is where it starts.
// Each field, with all the reader tells of it, and the line ends read, must be what the plain
// model of the format reads there.
#include "FieldReader.h"
#include "FormatModel.h"
#include "FuzzInput.h"

#include <QByteArrayView>
#include <QStringDecoder>

#include <vector>

namespace
{
// Tries UTF-8 first and decodes the input again as Windows-1252 if any byte of it is not valid
// UTF-8, so one bad byte near the end changes how the whole text reads.
QString decodedWhole(QByteArrayView input)
{
    QStringDecoder utf8(QStringDecoder::Utf8);
    QString text = utf8.decode(input);
    // A sequence cut off at the end of the input is no error yet, as the decoder waits for more
    // bytes. The line feed forces the matter: after a final 0xC3 it makes hasError() true. It is
    // decoded apart from `text`, so the result gains no line end.
    const QString rest = utf8.decode(QByteArrayView("\n"));
    if (!utf8.hasError())
        return text;
    QStringDecoder windows1252("windows-1252");
    return windows1252.decode(input);
}

// The same test as in decodedWhole, line feed included, so the two agree on which encoding an
// input has.
bool isUtf8(QByteArrayView input)
{
    QStringDecoder utf8(QStringDecoder::Utf8);
    const QString text = utf8.decode(input) + utf8.decode(QByteArrayView("\n"));
    return !utf8.hasError();
}

// The offset where each line starts, and the line ends by kind, counted byte by byte: CR LF,
// a lone CR and a lone LF each end a line. A UTF-8 file's byte-order mark is no column.
struct Lines {
    // Line n starts at starts[n - 1]. There is at least one entry, even for empty input, and an
    // input that ends in a line end has a last entry equal to its size.
    std::vector<qsizetype> starts;
    // countLines fills in the three counts only, not the first lines of a lone CR or LF.
    FieldReader::LineEnds ends;
};

Lines countLines(QByteArrayView input)
{
    Lines lines;
    // In a file that is not all valid UTF-8 the same three bytes are Windows-1252 text and do
    // count as columns.
    lines.starts.push_back(input.startsWith("\xEF\xBB\xBF") && isUtf8(input) ? 3 : 0);
    for (qsizetype i = 0; i < input.size(); ++i) {
        // The pair must be tested before the lone CR, and its LF stepped over, or it would count
        // as two line ends. In "a\r\nb" i goes from 1 to 2 and the next line starts at 3.
        if (input[i] == '\r' && i + 1 < input.size() && input[i + 1] == '\n') {
            ++lines.ends.crlf;
            ++i;
        } else if (input[i] == '\r') {
            ++lines.ends.loneCr;
        } else if (input[i] == '\n') {
            ++lines.ends.loneLf;
        } else {
            continue;
        }
        lines.starts.push_back(i + 1);
    }
    return lines;
}

void expectPlace(QByteArrayView input, const Lines& lines, const FieldReader& reader,
                 const QString& field)
{
    // The place is that of the field read last, so this must run before the next ReadField. The
    // range check comes first because the line is then used as an index.
    const FieldReader::Place at = reader.fieldPlace();
    Expect(at.line >= 1 && at.line <= qint64(lines.starts.size()) && at.column >= 1,
           "a field's place lies outside the file");
    const qsizetype offset = lines.starts[at.line - 1] + at.column - 1;
    Expect(offset <= input.size(), "a field's place lies past the end of the file");
    // An unquoted field is compared only if it begins with an ASCII character, which is the same
    // single byte in both encodings.
    if (reader.fieldQuoted())
        Expect(input[offset] == '"', "a quoted field's place is not its opening quote");
    else if (!field.isEmpty() && field.front().unicode() < 0x80)
        Expect(input[offset] == field.front().unicode(), "a field's place is not its first byte");
}

bool operator==(const FieldReader::Place& read, const model::Place& place)
{
    return read.line == place.line && read.column == place.column;
}

void expectSamePlace(const FieldReader::Place& read, const model::Place& place, const char* what)
{
    // The texts are built only on a mismatch, since this runs for every field.
    if (!(read == place))
        ExpectSame(QStringLiteral("%1:%2").arg(read.line).arg(read.column),
                   QStringLiteral("%1:%2").arg(place.line).arg(place.column), what);
}

void expectSameLineEnds(const FieldReader::LineEnds& read, const model::LineEnds& ends)
{
    ExpectSame((QList<qint64>{read.crlf, read.loneCr, read.loneLf, read.firstLoneCrLine,
                              read.firstLoneLfLine}),
               (QList<qint64>{ends.crlf, ends.loneCr, ends.loneLf, ends.firstLoneCrLine,
                              ends.firstLoneLfLine}),
               "the line ends read (CR LF, CR, LF, first CR line, first LF line)");
}

// Steps the reader and the model's fields together, with i the index of the next field in both. It
// ends either at a quote that never closes or with one read past the last field.
void expectAsModelReads(QByteArrayView input, const QString& path)
{
    const model::Reading expected = model::Read(input);
    FieldReader reader(FileToRead::givenPath(path), FileRole::CountryFile);
    std::size_t i = 0;
    for (; !reader.AtEnd(); ++i) {
        Expect(i < expected.fields.size() || expected.unclosedQuote,
               "the reader reads more fields than the model");
        if (i == expected.fields.size()) {
            try {
                reader.ReadField();
            } catch (const FileFailure& failure) {
                ExpectSame(int(failure.code()), int(FailureCode::InputPastEndOfFile),
                           "the failure at a quote that never closes");
                Expect(reader.fieldQuoted(), "the failure is not at a quote");
                expectSamePlace(reader.fieldPlace(), expected.end, "the unclosed quote's place");
                expectSameLineEnds(reader.lineEnds(), expected.lineEnds);
                return;
            }
            Expect(false, "a field was read where the model finds a quote that never closes");
        }
        const model::Field& f = expected.fields[i];
        // The read comes first: the place and flags checked below describe the field it has just
        // returned.
        ExpectSame(reader.ReadField(), f.text, "a field's text");
        expectSamePlace(reader.fieldPlace(), f.place, "a field's place");
        ExpectSame(reader.fieldQuoted(), f.quoted, "whether a field is quoted");
        ExpectSame(reader.fieldAfterBlankLine(), f.afterBlankLine,
                   "whether a blank line comes before a field");
        ExpectSame(reader.fieldHadTrailingSpaces(), f.trailingSpaces,
                   "whether a field had trailing spaces");
        ExpectSame(reader.fieldHadTextAfterQuote(), f.textAfterQuote,
                   "whether a field had text after its closing quote");
        ExpectSame(reader.decodesUtf8(), f.decodesUtf8, "whether the file is read as UTF-8");
    }
    // An input with an unclosed quote must have failed and returned inside the loop, so getting
    // here with one is an error too.
    Expect(!expected.unclosedQuote && i == expected.fields.size(),
           "the reader ends before the model");
    expectSameLineEnds(reader.lineEnds(), expected.lineEnds);
    // One field more than there is: the reader fails where the model's reading ended.
    try {
        reader.ReadField();
        Expect(false, "a field was read past the end");
    } catch (const FileFailure& failure) {
        ExpectSame(int(failure.code()), int(FailureCode::InputPastEndOfFile),
                   "the failure past the end");
        expectSamePlace(reader.fieldPlace(), expected.end, "the place past the end");
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArrayView input(data, size);
    const QString path = WriteFuzzInput(data, size);
    const bool quoted = input.contains('"');
    // An upper bound, as CR LF counts twice: "a,b\r\nc" gives 3 separators and so allows 4 fields,
    // though it holds 3.
    const qsizetype separators = input.count(',') + input.count('\r') + input.count('\n');
    const QString whole = decodedWhole(input);
    const Lines lines = countLines(input);
    qsizetype fields = 0;
    try {
        FieldReader reader(FileToRead::givenPath(path), FileRole::CountryFile);
        while (!reader.AtEnd()) {
            const QString field = reader.ReadField();
            ++fields;
            expectPlace(input, lines, reader, field);
            // Each check may search the whole text, so it stops after 64 fields to keep inputs
            // with many fields quick.
            if (fields <= 64)
                Expect(whole.contains(field), "a field is not decoded as the whole file is");
            Expect(fields <= separators + 1, "more fields than separators allow");
            // A quote anywhere in the input turns these checks off, since a quoted field may hold
            // separators and outer spaces.
            if (!quoted) {
                Expect(!field.contains(u',') && !field.contains(u'\r') && !field.contains(u'\n'),
                       "an unquoted field holds a separator");
                Expect(!field.startsWith(u' ') && !field.endsWith(u' '),
                       "an unquoted field keeps spaces around it");
            }
        }
        Expect(reader.AtEnd(), "AtEnd changed without a read");
        const FieldReader::LineEnds& ends = reader.lineEnds();
        Expect(ends.crlf == lines.ends.crlf && ends.loneCr == lines.ends.loneCr &&
                   ends.loneLf == lines.ends.loneLf,
               "the line ends read differ from those in the file");
    } catch (const FileFailure& failure) {
        Expect(failure.code() == FailureCode::InputPastEndOfFile,
               "a failure other than input past the end");
        // Without a quote nothing can be left open, so the loop must reach the end without a
        // failure.
        Expect(quoted, "an unquoted input failed");
    }
    // Runs after a failure as well, with a reader of its own that starts again from the beginning
    // of the file.
    expectAsModelReads(input, path);
    return 0;
}
