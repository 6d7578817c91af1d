// A list file holds every field, in order: what ReadNameList returns must be exactly what a
// field-by-field read yields, up to the failure if there is one, and what the plain model of
// the format reads.
#include "FieldReader.h"
#include "FormatModel.h"
#include "FuzzInput.h"
#include "NameList.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QString path = WriteFuzzInput(data, size);
    const NameList list = ReadNameList(FileToRead::givenPath(path));

    QStringList expected;
    bool failed = false;
    try {
        FieldReader reader(FileToRead::givenPath(path), FileRole::ListFile);
        while (!reader.AtEnd())
            expected.append(reader.ReadField());
    } catch (const FileFailure&) {
        failed = true;
    }
    Expect(list.entries == expected, "the list differs from the fields read one by one");
    Expect(list.failure.has_value() == failed, "the list's failure differs");

    const model::Reading reading = model::Read(QByteArrayView(data, qsizetype(size)));
    QStringList entries;
    for (const model::Field& field : reading.fields)
        entries.append(field.text);
    ExpectSame(list.entries, entries, "the list");
    ExpectSame(list.failure.has_value(), reading.unclosedQuote, "whether the list fails");
    if (list.failure)
        ExpectSame(int(list.failure->code()), int(FailureCode::InputPastEndOfFile),
                   "the list's failure");
    return 0;
}
