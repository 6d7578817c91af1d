// The two operations on a country file agree with a plain read of its records: the fighter
// list is the records' fighters with runs collapsed, and the sight found for a fighter and
// year is that of their first record.
#include "CountryFile.h"
#include "FieldReader.h"
#include "FuzzInput.h"

#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QString path = WriteFuzzInput(data, size);
    const FighterList list = ReadFighterList(path);

    std::vector<CountryRecord> records;
    bool failed = false;
    try {
        FieldReader reader(path, FileRole::CountryFile);
        while (!reader.AtEnd())
            records.push_back(ReadCountryRecord(reader));
    } catch (const FileFailure&) {
        failed = true;
    }
    Expect(list.failure.has_value() == failed, "the fighter list's failure differs");

    QStringList fighters;
    QString previous;
    for (const CountryRecord& record : records) {
        if (record.fighter != previous)
            fighters.append(record.fighter);
        previous = record.fighter;
    }
    Expect(list.fighters == fighters, "the fighter list differs from the records");

    // The pairs of the first few records, and one that is most likely in no record.
    std::vector<std::pair<QString, QString>> pairs;
    for (std::size_t i = 0; i < records.size() && i < 8; ++i)
        pairs.emplace_back(records[i].fighter, records[i].year);
    pairs.emplace_back(QStringLiteral("\x01no such fighter"), QString());

    for (const auto& [fighter, year] : pairs) {
        std::optional<QString> expected;
        for (const CountryRecord& record : records)
            if (record.fighter == fighter && record.year == year) {
                expected = record.sight;
                break;
            }
        try {
            Expect(FindSight(path, fighter, year) == expected, "FindSight found another sight");
            Expect(expected || !failed, "FindSight read past the failure");
        } catch (const FileFailure&) {
            Expect(!expected && failed, "FindSight failed where a full read did not");
        }
    }
    return 0;
}
