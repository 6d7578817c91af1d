// Reads every field of any input, field by field, and checks what the syntax promises, and
// that each field is decoded as the whole file is: UTF-8 when all of it is valid UTF-8,
// Windows-1252 otherwise.
#include "FieldReader.h"
#include "FuzzInput.h"

#include <QByteArrayView>
#include <QStringDecoder>

namespace
{
QString decodedWhole(QByteArrayView input)
{
    QStringDecoder utf8(QStringDecoder::Utf8);
    QString text = utf8.decode(input);
    const QString rest = utf8.decode(QByteArrayView("\n"));
    if (!utf8.hasError())
        return text;
    QStringDecoder windows1252("windows-1252");
    return windows1252.decode(input);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArrayView input(data, size);
    const QString path = WriteFuzzInput(data, size);
    const bool quoted = input.contains('"');
    const qsizetype separators = input.count(',') + input.count('\r') + input.count('\n');
    const QString whole = decodedWhole(input);
    qsizetype fields = 0;
    try {
        FieldReader reader(path);
        while (!reader.AtEnd()) {
            const QString field = reader.ReadField();
            ++fields;
            if (fields <= 64)
                Expect(whole.contains(field), "a field is not decoded as the whole file is");
            Expect(fields <= separators + 1, "more fields than separators allow");
            if (!quoted) {
                Expect(!field.contains(u',') && !field.contains(u'\r') && !field.contains(u'\n'),
                       "an unquoted field holds a separator");
                Expect(!field.startsWith(u' ') && !field.endsWith(u' '),
                       "an unquoted field keeps spaces around it");
            }
        }
        Expect(reader.AtEnd(), "AtEnd changed without a read");
    } catch (const FileFailure& failure) {
        Expect(failure.code() == FailureCode::InputPastEndOfFile,
               "a failure other than input past the end");
        Expect(quoted, "an unquoted input failed");
    }
    return 0;
}
