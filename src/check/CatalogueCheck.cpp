#include "CatalogueCheck.h"

#include "FileLookup.h"
#include "PictureCheck.h"
#include "Windows1252.h"

#include <QDir>
#include <QFileInfo>

namespace
{

QString quoted(const QString& text)
{
    return u'"' + text + u'"';
}

QString plural(qint64 n, const char* one, const char* many)
{
    return QString::number(n) + u' ' + QLatin1String(n == 1 ? one : many);
}

// Why a name would not serve as a file name on every system, or "".
QString nameProblem(const QString& name)
{
    // "\" and "/" separate folders alike on every system, and a name that leads out of its
    // folder is refused where its file is looked for.
    for (const QChar c : name) {
        if (QStringView(u"<>:\"|?*").contains(c))
            return QStringLiteral("holds '%1', which Windows does not allow in file names").arg(c);
        if (c.unicode() < 0x20)
            return QStringLiteral("holds a control character, which Windows does not allow in "
                                  "file names");
    }
    return {};
}

// Whether choosing a country whose file failed so says "Country file not found!".
bool missingOrRefused(const FileFailure& failure)
{
    return failure.isFileNotFound() || failure.code() == FailureCode::BadFileName;
}

const qint64 FewYears = 32;

} // namespace

CheckResult CheckCatalogue(const QString& folder, bool strict)
{
    return CatalogueCheck(folder, strict).run();
}

QString FormatSummary(const CheckResult& result)
{
    const CatalogueCounts& c = result.counts;
    const FindingList& f = result.findings;
    QString summary = plural(c.countries, "country", "countries") + QStringLiteral(", ") +
                      plural(c.fighters, "fighter", "fighters") + QStringLiteral(", ") +
                      plural(c.records, "record", "records") + QStringLiteral(", ") +
                      plural(c.sights, "sight", "sights") + QStringLiteral(": ") +
                      plural(f.count(Severity::Error), "error", "errors") + QStringLiteral(", ") +
                      plural(f.count(Severity::Warning), "warning", "warnings") +
                      QStringLiteral(", ") + plural(f.count(Severity::Note), "note", "notes");
    if (f.leftOut() > 0)
        summary += QStringLiteral(" (%1 not shown: at most %2 of a kind in a file)")
                       .arg(QString::number(f.leftOut()),
                            QString::number(FindingList::KeptPerKindAndFile));
    return summary;
}

int ExitStatus(const CheckResult& result)
{
    return result.findings.count(Severity::Error) > 0 ? 1 : 0;
}

CatalogueCheck::CatalogueCheck(const QString& folder, bool strict)
    : layout_(DeriveFolders(QDir::toNativeSeparators(QDir(folder).absolutePath()))),
      folderFound_(QFileInfo(folder).isDir()), result_{FindingList(strict), {}}
{
}

std::optional<qint64> CatalogueCheck::FighterSeen::recordFor(int year) const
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

void CatalogueCheck::FighterSeen::add(int year, qint64 line)
{
    if (years.size() < FewYears) {
        years.append({year, line});
        if (years.size() < FewYears)
            return;
        for (const auto& [seen, first] : years)
            linesByYear.insert(seen, first);
        return;
    }
    linesByYear.insert(year, line);
}

CheckResult CatalogueCheck::run()
{
    if (!folderFound_)
        return std::move(result_);
    // In the window's order: the lists at start, then each country as it is chosen.
    const auto countries = readList(QStringLiteral("countries.txt"));
    if (const auto years = readList(QStringLiteral("years.txt"))) {
        years_.emplace();
        for (const Entry& year : *years)
            years_->insert(year.name);
    }
    // Every other file is read only after a start that never comes.
    if (!startFailsAt_.isEmpty()) {
        add(FindingList::Kind::StartFails, Severity::Note, startFailsAt_, [] {
            return QStringLiteral("the country files, the sights and Nopic.bmp are not checked: "
                                  "with this list missing or damaged, ZRV ends at start, before "
                                  "it reads any of them");
        });
        return std::move(result_);
    }
    QSet<QString> checked;
    for (const Entry& country : *countries) {
        ++result_.counts.countries;
        if (!checked.contains(country.name)) {
            checked.insert(country.name);
            checkCountry(country);
        }
    }
    settleUnlistedRecords(); // no list showed an empty fighter
    checkPlaceholder();
    noteUnusedFiles();
    result_.counts.sights = sightNames_.size();
    return std::move(result_);
}

// A list file read as the window reads it; nullopt when it could not be opened. The entries
// before a failure count: the window has listed them when it ends.
std::optional<QList<CatalogueCheck::Entry>> CatalogueCheck::readList(const QString& fileName)
{
    const QString fatal = QStringLiteral("ZRV ends at start with \"ZRV has to close\"");
    std::optional<FieldReader> reader;
    try {
        const FoundFile found = FindCatalogueFile(layout_, fileName, FileRole::ListFile);
        reader.emplace(found.path, FileRole::ListFile);
        noteLetterCase(found, fileName, FindingList::Kind::LetterCaseList, {}, {});
    } catch (const FileFailure& failure) {
        startFails(fileName);
        add(FindingList::Kind::ListMissing, Severity::Error, fileName, [&] {
            return (failure.isFileNotFound() ? QStringLiteral("the file is missing")
                                             : failure.reason()) +
                   QStringLiteral(": ") + fatal;
        });
        return std::nullopt;
    }
    QList<Entry> entries;
    try {
        while (!reader->AtEnd()) {
            QString name = reader->ReadField();
            observeField(*reader, name, fileName);
            entries.append({std::move(name), reader->fieldPlace()});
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

void CatalogueCheck::startFails(const QString& listFile)
{
    if (startFailsAt_.isEmpty())
        startFailsAt_ = listFile;
}

void CatalogueCheck::checkCountry(const Entry& country)
{
    const QString countriesFile = QStringLiteral("countries.txt");
    const QString fileName = country.name + QStringLiteral(".txt");
    countryFiles_.insert(fileName);
    checkName(country.name, QStringLiteral("country"), countriesFile, country.place);

    std::optional<FieldReader> reader;
    QString foundName; // the file's own name, which its findings name
    try {
        const FoundFile found = FindCatalogueFile(layout_, fileName, FileRole::CountryFile);
        reader.emplace(found.path, FileRole::CountryFile);
        foundName =
            QDir(layout_.DataFolder).relativeFilePath(QDir::fromNativeSeparators(found.path));
        noteLetterCase(found, fileName, FindingList::Kind::LetterCaseCountryFile, countriesFile,
                       country.place);
    } catch (const FileFailure& failure) {
        if (missingOrRefused(failure))
            add(FindingList::Kind::CountryFileMissing, Severity::Error, countriesFile,
                country.place, [&] {
                    return QStringLiteral(
                               "country %1 has no file %2%3: choosing it says \"Country file not "
                               "found!\"")
                        .arg(quoted(country.name), quoted(fileName),
                             failure.isFileNotFound()
                                 ? QString()
                                 : QStringLiteral(" (%1)").arg(failure.reason()));
                });
        else
            add(FindingList::Kind::CountryFileUnreadable, Severity::Error, countriesFile,
                country.place, [&] {
                    return QStringLiteral(
                               "country %1 has its file %2, but %3: choosing it says \"Country "
                               "file may be corrupted!\"")
                        .arg(quoted(country.name), quoted(fileName), failure.reason());
                });
        return;
    }
    checkRecords(*reader, foundName, country.name);
    observeFile(*reader, foundName);
}

void CatalogueCheck::checkRecords(FieldReader& reader, const QString& fileName,
                                  const QString& country)
{
    fighters_.clear();
    QString previous;
    FighterSeen* current = nullptr;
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
                                .arg(quoted(fighter), QString::number(seen->firstRunLine));
                        });
                } else {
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
        const QString message =
            QStringLiteral(": choosing %1 says \"Country file may be corrupted!\"")
                .arg(quoted(country));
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
void CatalogueCheck::checkRecord(const QString& fileName, const Record& r, FighterSeen& seen,
                                 bool unlisted)
{
    bool reached = true;
    const int year = yearNumber(r.year);
    if (const auto first = seen.recordFor(year)) {
        add(FindingList::Kind::RecordTwice, Severity::Warning, fileName, r.at, [&] {
            return QStringLiteral("a second record for %1 in %2 is never used: the one at line %3 "
                                  "comes first")
                .arg(quoted(r.fighter), quoted(r.year), QString::number(*first));
        });
        reached = false;
    } else {
        seen.add(year, r.at.line);
    }

    if (years_ && !years_->contains(r.year)) {
        add(FindingList::Kind::YearNotListed, Severity::Warning, fileName, r.yearAt, [&] {
            return QStringLiteral("year %1 is not in years.txt: this record can never be picked")
                .arg(quoted(r.year));
        });
        reached = false;
    }

    if (!reached)
        nameSight(r.sight);
    else if (unlisted && !emptyFighterListed_)
        unlisted_.append({fileName, r.sight, r.at, r.sightAt}); // settled when one is listed
    else if (unlisted)
        settleUnlistedRecord({fileName, r.sight, r.at, r.sightAt});
    else
        useSight(r.sight, fileName, r.sightAt);
}

void CatalogueCheck::emptyFighterListed()
{
    emptyFighterListed_ = true;
    settleUnlistedRecords();
}

void CatalogueCheck::settleUnlistedRecords()
{
    for (const UnlistedRecord& r : std::as_const(unlisted_))
        settleUnlistedRecord(r);
    unlisted_.clear();
}

// Once it is known whether any fighter list shows an empty fighter: at the end of the
// catalogue, or when one does.
void CatalogueCheck::settleUnlistedRecord(const UnlistedRecord& r)
{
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

void CatalogueCheck::useSight(const QString& sight, const QString& fileName, FieldReader::Place at)
{
    // Records of one sight mostly follow each other.
    if (sight == lastSight_)
        return;
    lastSight_ = sight;
    const QString name = SightFileName(sight, QString());
    bool& checked = sightNames_[name];
    if (!checked) {
        checked = true;
        checkSight(name, fileName, at);
    }
}

void CatalogueCheck::nameSight(const QString& sight)
{
    // A record repeated a million times costs no more than a look at its sight.
    if (sight == lastSight_ || sight == lastNamedSight_)
        return;
    lastNamedSight_ = sight;
    const QString name = SightFileName(sight, QString());
    if (!sightNames_.contains(name))
        sightNames_.insert(name, false);
}

int CatalogueCheck::yearNumber(const QString& year)
{
    auto found = yearNumbers_.constFind(year);
    if (found == yearNumbers_.cend())
        found = yearNumbers_.insert(year, int(yearNumbers_.size()));
    return *found;
}

// Once per sight, at the first record that names it; `name` is the sight's name without the
// leading spaces its file name drops.
void CatalogueCheck::checkSight(const QString& name, const QString& fileName, FieldReader::Place at)
{
    checkName(name, QStringLiteral("sight"), fileName, at);

    const QString sightFile = QStringLiteral("Sights/") + name + QStringLiteral(".spt");
    const QString fatal = QStringLiteral(": Load Gunsight would end ZRV with \"ZRV has to "
                                         "close\"");
    try {
        const FoundFile found =
            FindSightFile(layout_, name, QStringLiteral(".spt"), FileRole::Sight);
        QFile file(found.path);
        OpenForReading(file, FileRole::Sight);
        if (file.size() == 0)
            add(FindingList::Kind::SightFileEmpty, Severity::Error, fileName, at, [&] {
                return QStringLiteral("the sight file %1 of sight %2 is empty")
                           .arg(quoted(sightFile), quoted(name)) +
                       fatal;
            });
        noteLetterCase(found, sightFile, FindingList::Kind::LetterCaseSightFile, fileName, at);
    } catch (const FileFailure& failure) {
        add(FindingList::Kind::SightFileMissing, Severity::Error, fileName, at, [&] {
            if (failure.isFileNotFound())
                return QStringLiteral("sight %1 has no file %2")
                           .arg(quoted(name), quoted(sightFile)) +
                       fatal;
            return QStringLiteral("sight %1 has no file %2 that can be read: %3")
                       .arg(quoted(name), quoted(sightFile), failure.reason()) +
                   fatal;
        });
    }

    const QString preview = QStringLiteral("Sights/") + name + QStringLiteral(".bmp");
    std::optional<FileFailure> previewFailure;
    try {
        const FoundFile found =
            FindSightFile(layout_, name, QStringLiteral(".bmp"), FileRole::Preview);
        switch (CheckPicture(found.path)) {
        case PictureState::Readable:
            noteLetterCase(found, preview, FindingList::Kind::LetterCasePreview, fileName, at);
            return;
        case PictureState::Missing: // gone since it was found
        case PictureState::Unreadable:
            add(FindingList::Kind::PreviewUnreadable, Severity::Warning, fileName, at, [&] {
                return QStringLiteral("the preview %1 of sight %2 is not a picture that can be "
                                      "shown: Nopic.bmp shows in its place")
                    .arg(quoted(preview), quoted(name));
            });
            break;
        }
    } catch (const FileFailure& failure) {
        if (failure.isFileNotFound())
            add(FindingList::Kind::PreviewMissing, Severity::Warning, fileName, at, [&] {
                return QStringLiteral("sight %1 has no preview %2: Nopic.bmp shows in its place")
                    .arg(quoted(name), quoted(preview));
            });
        else
            add(FindingList::Kind::PreviewUnreadable, Severity::Warning, fileName, at, [&] {
                return QStringLiteral("the preview %1 of sight %2 cannot be shown (%3): Nopic.bmp "
                                      "shows in its place")
                    .arg(quoted(preview), quoted(name), failure.reason());
            });
    }
    if (sightWithoutPreview_.isNull())
        sightWithoutPreview_ = name;
}

void CatalogueCheck::checkPlaceholder()
{
    const QString fileName = QStringLiteral("Nopic.bmp");
    QString what;
    try {
        const FoundFile found = FindCatalogueFile(layout_, fileName, FileRole::Placeholder);
        if (CheckPicture(found.path) == PictureState::Readable) {
            noteLetterCase(found, fileName, FindingList::Kind::LetterCasePlaceholder, {}, {});
            return;
        }
        what = QStringLiteral("the file is not a picture that can be shown");
    } catch (const FileFailure& failure) {
        what = failure.isFileNotFound() ? QStringLiteral("the file is missing") : failure.reason();
    }
    if (!sightWithoutPreview_.isNull())
        add(FindingList::Kind::Placeholder, Severity::Error, fileName, [&] {
            return what +
                   QStringLiteral(": choosing sight %1, whose preview cannot be shown, would "
                                  "end ZRV with \"ZRV has to close\"")
                       .arg(quoted(sightWithoutPreview_));
        });
    else
        add(FindingList::Kind::Placeholder, Severity::Warning, fileName, [&] {
            return what + QStringLiteral(": every preview can be shown now, but a sight added "
                                         "without one would end ZRV");
        });
}

void CatalogueCheck::noteUnusedFiles()
{
    // The lists, and the release's own files, which its read-me has unzipped beside them.
    const QStringList notCountryFiles = {QStringLiteral("countries.txt"),
                                         QStringLiteral("years.txt"), QStringLiteral("README.txt"),
                                         QStringLiteral("LICENSE.txt")};
    const auto usedInOtherCase = [this](const QString& folder, const QString& name) {
        return foundInOtherCase_.contains(QFileInfo(QDir(folder), name).absoluteFilePath());
    };
    for (const QString& name : QDir(layout_.DataFolder).entryList({"*.txt"}, QDir::Files)) {
        if (!notCountryFiles.contains(name) && !countryFiles_.contains(name) &&
            !usedInOtherCase(layout_.DataFolder, name))
            add(FindingList::Kind::UnusedCountryFile, Severity::Note, name, [&] {
                return QStringLiteral(
                           "countries.txt names no country %1: ZRV never reads this file")
                    .arg(quoted(name.chopped(4)));
            });
    }
    for (const QString& name :
         QDir(layout_.SightsFolder).entryList({"*.spt", "*.bmp"}, QDir::Files)) {
        if (!sightNames_.contains(name.chopped(4)) && !usedInOtherCase(layout_.SightsFolder, name))
            add(FindingList::Kind::UnusedSightFile, Severity::Note,
                QStringLiteral("Sights/") + name, [&] {
                    return QStringLiteral("no record names the sight %1: ZRV never uses this file")
                        .arg(quoted(name.chopped(4)));
                });
    }
}

void CatalogueCheck::observeField(const FieldReader& reader, const QString& field,
                                  const QString& fileName)
{
    const FieldReader::Place at = reader.fieldPlace();
    if (reader.fieldAfterBlankLine())
        add(FindingList::Kind::BlankLine, Severity::Note, fileName, at, [&] {
            return QStringLiteral(
                "a blank line comes before this field: ZRV skips it, other programs "
                "may read an empty record");
        });
    if (reader.fieldHadTrailingSpaces())
        add(FindingList::Kind::TrailingSpaces, Severity::Note, fileName, at, [&] {
            return QStringLiteral("ZRV drops the spaces at the end of %1; other programs may keep "
                                  "them")
                .arg(quoted(field));
        });
    if (reader.fieldHadTextAfterQuote())
        add(FindingList::Kind::TextAfterQuote, Severity::Note, fileName, at, [&] {
            return QStringLiteral("ZRV drops the text after the closing quote of %1")
                .arg(quoted(field));
        });
    if (!reader.decodesUtf8()) {
        // Decoded as Windows-1252 a byte is one character, so its column follows from its index
        // and from the line ends a quoted field holds before it.
        FieldReader::Place place{at.line, at.column + (reader.fieldQuoted() ? 1 : 0)};
        for (qsizetype i = 0; i < field.size(); ++i, ++place.column) {
            if (field.at(i) == u'\r' || field.at(i) == u'\n') {
                if (field.at(i) == u'\r' && i + 1 < field.size() && field.at(i + 1) == u'\n')
                    ++i;
                ++place.line;
                place.column = 0;
            } else if (IsUndefinedInWindows1252(field.at(i))) {
                add(FindingList::Kind::UndefinedByte, Severity::Note, fileName, place, [&] {
                    return QStringLiteral(
                               "the byte 0x%1 means nothing in Windows-1252, as which this "
                               "file is read (it is not UTF-8)")
                        .arg(QString::number(field.at(i).unicode(), 16).toUpper());
                });
            }
        }
    }
}

void CatalogueCheck::observeFile(const FieldReader& reader, const QString& fileName)
{
    const FieldReader::LineEnds& ends = reader.lineEnds();
    if (ends.loneLf > 0)
        add(FindingList::Kind::LoneLf, Severity::Note, fileName, {ends.firstLoneLfLine, 0}, [&] {
            return QStringLiteral("%1 in a lone LF, the first here; ZRV reads them, Windows "
                                  "programs expect CR LF")
                .arg(plural(ends.loneLf, "line ends", "lines end"));
        });
    if (ends.loneCr > 0)
        add(FindingList::Kind::LoneCr, Severity::Note, fileName, {ends.firstLoneCrLine, 0}, [&] {
            return QStringLiteral("%1 in a lone CR, the first here; ZRV reads them, other programs "
                                  "may not")
                .arg(plural(ends.loneCr, "line ends", "lines end"));
        });
}

void CatalogueCheck::checkName(const QString& name, const QString& what, const QString& fileName,
                               FieldReader::Place at)
{
    const QString problem = nameProblem(name);
    if (!problem.isEmpty())
        add(FindingList::Kind::Name, Severity::Warning, fileName, at, [&] {
            return QStringLiteral("the %1 name %2 %3: a pack that works on one system may fail on "
                                  "another")
                .arg(what, quoted(name), problem);
        });
}

const QStringList& CatalogueCheck::folderEntries(const QString& folder)
{
    auto found = folderEntries_.find(folder);
    if (found == folderEntries_.end())
        found = folderEntries_.insert(folder, QDir(folder).entryList(QDir::AllEntries |
                                                                     QDir::NoDotAndDotDot |
                                                                     QDir::Hidden | QDir::System));
    return *found;
}

// A file found only by ignoring letter case, as Windows finds it; ZRV finds it so on every
// system, so it is a note. The name each part of its path has is read from its folder, since
// a system that ignores letter case itself (Windows) opens the file under the name as given.
void CatalogueCheck::noteLetterCase(const FoundFile& found, const QString& fileName,
                                    FindingList::Kind kind, const QString& referrer,
                                    FieldReader::Place at)
{
    const QDir dataFolder(layout_.DataFolder);
    QString folder = dataFolder.absolutePath();
    QStringList asFound;
    bool differs = !found.exactName;
    for (const QString& part :
         dataFolder.relativeFilePath(QDir::fromNativeSeparators(found.path)).split(u'/')) {
        const QStringList& entries = folderEntries(folder);
        QString entry = part;
        if (!entries.contains(part)) {
            for (const QString& name : entries)
                if (SameNameIgnoringCase(name, part))
                    entry = name;
            differs = differs || entry != part;
        }
        asFound.append(entry);
        folder += u'/' + entry;
    }
    if (!differs)
        return;
    // It is in use here, so it is not one of the files that nothing uses.
    foundInOtherCase_.insert(QFileInfo(folder).absoluteFilePath());
    const QString text = QStringLiteral("%1 is found as %2 only by ignoring letter case, as "
                                        "Windows does; ZRV finds it so on every system")
                             .arg(quoted(fileName), quoted(asFound.join(u'/')));
    if (referrer.isEmpty())
        add(kind, Severity::Note, fileName, [&] { return text; });
    else
        add(kind, Severity::Note, referrer, at, [&] { return text; });
}
