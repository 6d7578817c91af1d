// Which records a player can reach: the walk over the countries and their records in the
// window's order, the fighters each list shows, and the records no list shows.
#include "CatalogueChecker.h"

#include "CountryFile.h"

#include <QDir>

namespace
{

// Below this many years a fighter's records are searched one by one in a plain list, from it on
// through linesByYear. recordFor and add must switch at the same size.
const qint64 FewYears = 32;

} // namespace

CatalogueChecker::CatalogueChecker(FolderLayout folders, bool strict)
    : layout_(std::move(folders)), listings_(layout_.archive, layout_.DataFolder),
      folderFound_(layout_.data != nullptr || layout_.archive != nullptr), result_{
                                                                               FindingList(strict),
                                                                               {}}
{
}

// Gives the line of this fighter's first record for the year, or nullopt. The year is a number
// handed out by yearNumber, not the year itself.
std::optional<qint64> CatalogueChecker::FighterSeen::recordFor(int year) const
{
    if (years.size() < FewYears) {
        for (const auto& [seen, line] : years)
            if (seen == year)
                return line;
        return std::nullopt;
    }
    if (const auto found = linesByYear.constFind(year); found != linesByYear.cend())
        return *found;
    return std::nullopt;
}

void CatalogueChecker::FighterSeen::add(int year, qint64 line)
{
    // checkRecord asks recordFor first, so no year is added twice. The list stops growing at 32,
    // and its size is what tells both methods to use linesByYear.
    if (years.size() < FewYears) {
        years.append({year, line});
        if (years.size() < FewYears)
            return;
        // The 32nd year is appended and then all 32 are copied, because from here on recordFor no
        // longer looks at the list. The 33rd goes into linesByYear alone.
        for (const auto& [seen, first] : years)
            linesByYear.insert(seen, first);
        return;
    }
    linesByYear.insert(year, line);
}

CheckResult CatalogueChecker::run()
{
    if (!folderFound_)
        return std::move(result_);
    // In the window's order: the lists at start, then each country as it is chosen.
    const auto countries = readList(CatalogueName::CountriesList);
    if (auto years = readList(CatalogueName::YearsList))
        years_ = std::move(years->names);
    // Every other file is read only after a start that never comes.
    if (!startFailsAt_.isEmpty()) {
        add(FindingList::Kind::StartFails, Severity::Note, startFailsAt_, [] {
            return QStringLiteral("the country files, the sights and Nopic.bmp are not checked: "
                                  "with this list missing or damaged, ZRV ends at start, before "
                                  "it reads any of them");
        });
        return std::move(result_);
    }
    result_.counts.countries = countries->count;
    for (const Entry& country : std::as_const(countries->firstOfEach))
        checkCountry(country);
    settleUnlistedRecords(); // no list showed an empty fighter
    checkPlaceholder();
    noteUnusedFiles();
    result_.counts.sights = sightNames_.size();
    return std::move(result_);
}

// A list file read as the window reads it; nullopt when it could not be opened. The entries
// before a failure count: the window has listed them when it ends.
std::optional<CatalogueChecker::ListEntries> CatalogueChecker::readList(const QString& fileName)
{
    const QString fatal = QStringLiteral("ZRV ends at start with \"ZRV has to close\"");
    std::optional<FieldReader> reader;
    try {
        const FoundFile found =
            FindCatalogueFile(layout_, fileName, FileRole::ListFile, &listings_);
        reader.emplace(found, FileRole::ListFile);
        noteLetterCase(found, fileName, FindingList::Kind::LetterCaseList, {}, {});
    } catch (const FileFailure& failure) {
        startFails(fileName);
        add(FindingList::Kind::ListMissing, Severity::Error, fileName, [&] {
            return (failure.isFileNotFound()
                        ? QStringLiteral("the file is missing") + BeyondMissing(failure)
                        : failure.reason()) +
                   QStringLiteral(": ") + fatal;
        });
        return std::nullopt;
    }
    ListEntries entries;
    try {
        while (!reader->AtEnd()) {
            QString name = reader->ReadField();
            observeField(*reader, name, fileName);
            ++entries.count;
            if (entries.names.contains(name))
                continue;
            entries.names.insert(name);
            entries.firstOfEach.append({std::move(name), reader->fieldPlace()});
        }
    } catch (const FileFailure& failure) {
        startFails(fileName);
        add(FindingList::Kind::ListDamaged, Severity::Error, fileName, reader->fieldPlace(), [&] {
            return (reader->fieldQuoted() ? QStringLiteral("this quoted entry has no closing quote")
                                          : failure.reason()) +
                   QStringLiteral(": ") + fatal;
        });
    }
    observeFile(*reader, fileName);
    return entries;
}

void CatalogueChecker::startFails(const QString& listFile)
{
    // The first failure stays: with both lists bad, the note in run() is placed at countries.txt,
    // which is read first.
    if (startFailsAt_.isEmpty())
        startFailsAt_ = listFile;
}

void CatalogueChecker::checkCountry(const Entry& country)
{
    const QString& countriesFile = CatalogueName::CountriesList;
    const QString fileName = country.name + CatalogueName::CountryExtension;
    checkName(country.name, QStringLiteral("country"), countriesFile, country.place);
    checkDeviceName(country.name, QStringLiteral("country"), {fileName}, countriesFile,
                    country.place);

    std::optional<FieldReader> reader;
    QString foundName; // the file's own name, which its findings name
    try {
        const FoundFile found =
            FindCatalogueFile(layout_, fileName, FileRole::CountryFile, &listings_);
        reader.emplace(found, FileRole::CountryFile);
        foundName = found.parts.join(u'/');
        countryFiles_.insert(fileName);
        countryFiles_.insert(foundName); // a file reached through ".." is in use too
        noteLetterCase(found, fileName, FindingList::Kind::LetterCaseCountryFile, countriesFile,
                       country.place);
    } catch (const FileFailure& failure) {
        // A file that is not there takes no entry of the folder, so thousands of countries
        // without one keep no name here; any other failure comes from the country's own
        // entries (several in other letter cases, another user's link, a file past the cap).
        if (!failure.isFileNotFound())
            countryFiles_.insert(fileName);
        if (CountryFileNotFound(failure))
            add(FindingList::Kind::CountryFileMissing, Severity::Error, countriesFile,
                country.place, [&] {
                    return QStringLiteral(
                               "country %1 has no file %2%3: choosing it says \"Country file not "
                               "found!\"")
                        .arg(Quoted(country.name), Quoted(fileName),
                             failure.isFileNotFound()
                                 ? BeyondMissing(failure)
                                 : QStringLiteral(" (%1)").arg(failure.reason()));
                });
        else
            add(FindingList::Kind::CountryFileUnreadable, Severity::Error, countriesFile,
                country.place, [&] {
                    return QStringLiteral(
                               "country %1 has its file %2, but %3: choosing it says \"Country "
                               "file may be corrupted!\"")
                        .arg(Quoted(country.name), Quoted(fileName), failure.reason());
                });
        return;
    }
    checkRecords(*reader, foundName, country.name);
    observeFile(*reader, foundName);
}

// Walks the records as runs of equal fighter names, each run being a row of the fighter list. The
// runs of one name share a FighterSeen, so a year repeated in a later run is still found. Fighters
// A, A, B, A make three runs, count as two fighters and give a split warning at the fourth record.
// When reading breaks off, the records before that point are already checked and counted.
void CatalogueChecker::checkRecords(FieldReader& reader, const QString& fileName,
                                    const QString& country)
{
    // Fighters are told apart within one country only, while unlisted_ and emptyFighterListed_
    // carry over from country to country.
    fighters_.clear();
    QString previous;
    FighterSeen* current = nullptr;
    // Kept outside the try block for the handler: a file that ends after a fighter and a year is
    // reported at that record's start, with 2 of its three fields read.
    FieldReader::Place recordAt;
    int fieldsRead = 0;
    try {
        while (!reader.AtEnd()) {
            fieldsRead = 0;
            Record r;
            r.fighter = reader.ReadField();
            recordAt = r.at = reader.fieldPlace();
            observeField(reader, r.fighter, fileName);
            fieldsRead = 1;
            r.year = reader.ReadField();
            r.yearAt = reader.fieldPlace();
            observeField(reader, r.year, fileName);
            fieldsRead = 2;
            r.sight = reader.ReadField();
            r.sightAt = reader.fieldPlace();
            observeField(reader, r.sight, fileName);
            fieldsRead = 3;
            const QString& fighter = r.fighter;
            ++result_.counts.records;

            // The previous name starts out empty, so a first record without a name equals it. The
            // test of current lets that record in, else checkRecord would be given a null pointer.
            if (fighter != previous || !current) {
                // Only a first record's empty name starts no run: it is not listed.
                const bool listed = fighter != previous;
                auto seen = fighters_.find(fighter);
                if (seen == fighters_.end()) {
                    seen = fighters_.insert(fighter, {recordAt.line, listed, {}, {}});
                    result_.counts.fighters += listed;
                    if (listed && fighter.isEmpty())
                        emptyFighterListed();
                } else if (seen->listed) {
                    add(FindingList::Kind::FighterSplit, Severity::Warning, fileName, recordAt,
                        [&] {
                            return QStringLiteral(
                                       "fighter %1 is listed twice: its records are split by "
                                       "another fighter's (its first run starts at line %2)")
                                .arg(Quoted(fighter), QString::number(seen->firstRunLine));
                        });
                } else {
                    // With the names "", "A", "", the first record enters the table unlisted and
                    // uncounted. The third starts a run of its own, so the empty name is listed
                    // and counted only now.
                    seen->listed = true;
                    ++result_.counts.fighters;
                    emptyFighterListed(); // only the empty name is seen before it is listed
                }
                // No fighter is added to the table until the next run starts.
                current = &*seen;
                previous = fighter;
            }
            checkRecord(fileName, r, *current, !current->listed);
        }
    } catch (const FileFailure& failure) {
        // Appended only after arg() has filled in fieldsRead, so a "%1" in the country's name
        // stays as written.
        const QString message =
            QStringLiteral(": choosing %1 says \"Country file may be corrupted!\"")
                .arg(Quoted(country));
        // Asked first, so that an unclosed quote is named as the cause whatever code the failure
        // carries.
        if (reader.fieldQuoted())
            add(FindingList::Kind::CountryFileDamaged, Severity::Error, fileName,
                reader.fieldPlace(),
                [&] { return QStringLiteral("this quoted field has no closing quote") + message; });
        else if (failure.code() == FailureCode::InputPastEndOfFile)
            add(FindingList::Kind::CountryFileDamaged, Severity::Error, fileName, recordAt, [&] {
                return QStringLiteral(
                           "the file ends inside this record, after %1 of its three fields")
                           .arg(fieldsRead) +
                       message;
            });
        else
            add(FindingList::Kind::CountryFileDamaged, Severity::Error, fileName,
                [&] { return failure.reason() + message; });
    }
}

// A record counts when some picks reach it: a country, a fighter of a list, a year of
// years.txt, and no record before it of the same fighter and year. The files of one that
// none reach are never read, so they are not checked.
void CatalogueChecker::checkRecord(const QString& fileName, const Record& r, FighterSeen& seen,
                                   bool unlisted)
{
    // Both tests below are made in any case, so one record can get two warnings.
    bool reached = true;
    // Years are compared as text: "1940" and "01940" are different years here.
    const int year = yearNumber(r.year);
    if (const auto first = seen.recordFor(year)) {
        add(FindingList::Kind::RecordTwice, Severity::Warning, fileName, r.at, [&] {
            return QStringLiteral("a second record for %1 in %2 is never used: the one at line %3 "
                                  "comes first")
                .arg(Quoted(r.fighter), Quoted(r.year), QString::number(*first));
        });
        reached = false;
    } else {
        // Done even when years.txt lacks the year or the fighter is not listed yet: the first
        // record in the file takes the year, and later ones are measured against it.
        seen.add(year, r.at.line);
    }

    if (years_ && !years_->contains(r.year)) {
        add(FindingList::Kind::YearNotListed, Severity::Warning, fileName, r.yearAt, [&] {
            return QStringLiteral("year %1 is not in years.txt: this record can never be picked")
                .arg(Quoted(r.year));
        });
        reached = false;
    }

    // Unreached records are sorted out first, so one that is a repeat or has an unknown year is
    // never held in unlisted_ and gets no FirstFighterEmpty warning.
    if (!reached)
        nameSight(r.sight);
    else if (unlisted && !emptyFighterListed_)
        unlisted_.append({fileName, r.sight, r.at, r.sightAt}); // settled when one is listed
    else if (unlisted)
        settleUnlistedRecord({fileName, r.sight, r.at, r.sightAt});
    else
        useSight(r.sight, fileName, r.sightAt);
}

void CatalogueChecker::emptyFighterListed()
{
    // Set before settling, because settleUnlistedRecord reads it to choose its outcome. Later
    // unlisted records are then settled at once instead of being held.
    emptyFighterListed_ = true;
    settleUnlistedRecords();
}

void CatalogueChecker::settleUnlistedRecords()
{
    for (const UnlistedRecord& r : std::as_const(unlisted_))
        settleUnlistedRecord(r);
    // Emptied so that the call at the end of run() does not report the same records again.
    unlisted_.clear();
}

// Once it is known whether any fighter list shows an empty fighter: at the end of the
// catalogue, or when one does.
void CatalogueChecker::settleUnlistedRecord(const UnlistedRecord& r)
{
    // The flag speaks for the whole catalogue: an empty fighter in any country's list sets it, and
    // it is not reset between countries.
    if (emptyFighterListed_) {
        add(FindingList::Kind::FirstFighterEmpty, Severity::Warning, r.fileName, r.at, [&] {
            return QStringLiteral("this record has no fighter name and comes before the first "
                                  "named fighter, so the fighter list does not show it here: "
                                  "only an empty fighter listed further on reaches it");
        });
        useSight(r.sight, r.fileName, r.sightAt);
        return;
    }
    add(FindingList::Kind::FirstFighterEmpty, Severity::Warning, r.fileName, r.at, [&] {
        return QStringLiteral("this record has no fighter name and comes before the first named "
                              "fighter: no fighter list shows an empty fighter, so it can never "
                              "be picked");
    });
    nameSight(r.sight);
}

int CatalogueChecker::yearNumber(const QString& year)
{
    // Numbers each year's text in order of first appearance: "1940" gets 0, "1941" gets 1, and
    // "1940" again gives 0. The numbers are shared by all fighters, so each FighterSeen can
    // compare integers instead of strings.
    auto found = yearNumbers_.constFind(year);
    if (found == yearNumbers_.cend())
        found = yearNumbers_.insert(year, int(yearNumbers_.size()));
    return *found;
}
