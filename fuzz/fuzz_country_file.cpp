// The two operations on a country file agree with a plain read of its records: the fighter
// list is the records' fighters with runs collapsed, and the sight found for a fighter and
// year is that of their first record. Both, each record read and the failure with its place,
// must also be what the plain model of the format reads.
#include "CountryFile.h"
#include "FieldReader.h"
#include "FormatModel.h"
#include "FuzzInput.h"

#include <vector>

namespace
{
QString describe(const std::optional<QString>& sight, bool failed)
{
    return failed  ? QStringLiteral("a failure")
           : sight ? u'"' + *sight + u'"'
                   : QStringLiteral("no match");
}

// The records as ReadCountryRecord reads them, each with its place, against the model's.
void expectRecordsAsModelReads(const QString& path, const model::Country& expected)
{
    FieldReader reader(FileToRead::givenPath(path), FileRole::CountryFile);
    std::size_t i = 0;
    try {
        for (; !reader.AtEnd(); ++i) {
            Expect(i < expected.records.size() || expected.failed,
                   "more records than the model reads");
            const CountryRecord record = ReadCountryRecord(reader);
            const model::Record& r = expected.records[i];
            ExpectSame(QStringList{record.fighter, record.year, record.sight},
                       QStringList{r.fighter, r.year, r.sight}, "a record");
        }
    } catch (const FileFailure& failure) {
        Expect(expected.failed, "a record failed where the model reads it");
        ExpectSame(i, expected.records.size(), "the records read before the failure");
        ExpectSame(int(failure.code()), int(FailureCode::InputPastEndOfFile), "the failure");
        const FieldReader::Place at = reader.fieldPlace();
        ExpectSame(QList<qint64>{at.line, at.column},
                   QList<qint64>{expected.failure.line, expected.failure.column},
                   "where the failure comes");
        return;
    }
    Expect(!expected.failed, "no failure where the model finds one");
    ExpectSame(i, expected.records.size(), "the records read");
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QString path = WriteFuzzInput(data, size);
    const FighterList list = ReadFighterList(FileToRead::givenPath(path));

    std::vector<CountryRecord> records;
    bool failed = false;
    try {
        FieldReader reader(FileToRead::givenPath(path), FileRole::CountryFile);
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

    const model::Country expected =
        model::ReadCountry(model::Read(QByteArrayView(data, qsizetype(size))));
    ExpectSame(list.fighters, expected.fighters, "the fighter list");
    ExpectSame(list.failure.has_value(), expected.failed, "whether the fighter list fails");
    if (list.failure)
        ExpectSame(int(list.failure->code()), int(FailureCode::InputPastEndOfFile),
                   "the fighter list's failure");
    expectRecordsAsModelReads(path, expected);

    // The pairs of the first few records, and one that is most likely in no record.
    std::vector<std::pair<QString, QString>> pairs;
    for (std::size_t i = 0; i < records.size() && i < 8; ++i)
        pairs.emplace_back(records[i].fighter, records[i].year);
    pairs.emplace_back(QStringLiteral("\x01no such fighter"), QString());
    // And those of the last few, which a lookup reaches only at the end of the file.
    for (std::size_t i = expected.records.size() > 4 ? expected.records.size() - 4 : 0;
         i < expected.records.size(); ++i)
        pairs.emplace_back(expected.records[i].fighter, expected.records[i].year);

    for (const auto& [fighter, year] : pairs) {
        std::optional<QString> expectedSight;
        for (const CountryRecord& record : records)
            if (record.fighter == fighter && record.year == year) {
                expectedSight = record.sight;
                break;
            }
        const model::Lookup lookup = model::FindSight(expected, fighter, year);
        std::optional<QString> found;
        bool lookupFailed = false;
        try {
            found = FindSight(FileToRead::givenPath(path), fighter, year);
            Expect(found == expectedSight, "FindSight found another sight");
            Expect(expectedSight || !failed, "FindSight read past the failure");
        } catch (const FileFailure&) {
            Expect(!expectedSight && failed, "FindSight failed where a full read did not");
            lookupFailed = true;
        }
        ExpectSame(describe(found, lookupFailed), describe(lookup.sight, lookup.failed),
                   "the sight found for a fighter and year");
    }
    return 0;
}
