// Reads every field of any input, field by field, and checks what the syntax promises.
#include "FieldReader.h"
#include "FuzzInput.h"

#include <QByteArrayView>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArrayView input(data, size);
    const QString path = WriteFuzzInput(data, size);
    const bool quoted = input.contains('"');
    const qsizetype separators = input.count(',') + input.count('\r') + input.count('\n');
    qsizetype fields = 0;
    try {
        FieldReader reader(path);
        while (!reader.AtEnd()) {
            const QString field = reader.ReadField();
            ++fields;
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
