#include "CountryFile.h"

#include "FieldReader.h"

CountryRecord ReadCountryRecord(FieldReader& reader)
{
    CountryRecord record;
    record.fighter = reader.ReadField();
    record.year = reader.ReadField();
    record.sight = reader.ReadField();
    return record;
}

FighterList ReadFighterList(const QString& path)
{
    FighterList list;
    try {
        FieldReader reader(path);
        // Starting from an empty name, a first record without a fighter adds no entry.
        QString previous;
        while (!reader.AtEnd()) {
            const CountryRecord record = ReadCountryRecord(reader);
            if (record.fighter != previous)
                list.fighters.append(record.fighter);
            previous = record.fighter;
        }
    } catch (const FileFailure& failure) {
        list.failure = failure;
    }
    return list;
}

std::optional<QString> FindSight(const QString& path, const QString& fighter, const QString& year)
{
    FieldReader reader(path);
    while (!reader.AtEnd()) {
        const CountryRecord record = ReadCountryRecord(reader);
        if (record.fighter == fighter && record.year == year)
            return record.sight;
    }
    return std::nullopt;
}
