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

FighterList ReadFighterList(const FileToRead& file)
{
    FighterList list;
    try {
        FieldReader reader(file, FileRole::CountryFile);
        // Starting from an empty name, a first record without a fighter adds no entry.
        QString previous;
        while (!reader.AtEnd()) {
            QString fighter = reader.ReadField();
            const bool newRun = fighter != previous;
            if (!newRun)
                fighter = QString(); // let go of it, so the reader may reuse its storage
            reader.ReadField();      // the year and the sight are read and dropped
            reader.ReadField();
            if (newRun) {
                list.fighters.append(fighter);
                previous = std::move(fighter);
            }
        }
    } catch (const FileFailure& failure) {
        list.failure = failure;
    }
    return list;
}

std::optional<QString> FindSight(const FileToRead& file, const QString& fighter,
                                 const QString& year)
{
    FieldReader reader(file, FileRole::CountryFile);
    while (!reader.AtEnd()) {
        // Each field is compared as soon as it is read, so that no record is held longer than
        // it takes to read it; the reader then reuses its storage from field to field.
        const bool fighterMatches = reader.ReadField() == fighter;
        const bool yearMatches = reader.ReadField() == year;
        QString sight = reader.ReadField();
        if (fighterMatches && yearMatches)
            return sight;
    }
    return std::nullopt;
}

bool CountryFileNotFound(const FileFailure& failure)
{
    switch (failure.code()) {
    case FailureCode::FileNotFound:
    case FailureCode::BadFileName:
    case FailureCode::UntrustedLink:
        return true;
    default:
        return false;
    }
}
