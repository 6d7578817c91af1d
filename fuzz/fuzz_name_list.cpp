// A list file holds every field, in order: what ReadNameList returns must be exactly what a
// field-by-field read yields, up to the failure if there is one.
#include "FieldReader.h"
#include "FuzzInput.h"
#include "NameList.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QString path = WriteFuzzInput(data, size);
    const NameList list = ReadNameList(path);

    QStringList expected;
    bool failed = false;
    try {
        FieldReader reader(path, FileRole::ListFile);
        while (!reader.AtEnd())
            expected.append(reader.ReadField());
    } catch (const FileFailure&) {
        failed = true;
    }
    Expect(list.entries == expected, "the list differs from the fields read one by one");
    Expect(list.failure.has_value() == failed, "the list's failure differs");
    return 0;
}
