#include "CatalogueCheck.h"

#include "PictureCheck.h"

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

// The bytes Windows-1252 leaves undefined, as the reader decodes them.
bool isUndefinedInWindows1252(QChar c)
{
    const char16_t u = c.unicode();
    return u == 0x81 || u == 0x8D || u == 0x8F || u == 0x90 || u == 0x9D;
}

// Why a name would not serve as a file name on every system, or "".
QString nameProblem(const QString& name)
{
    if (name.contains(u'/') || name.contains(u'\\'))
        return QStringLiteral("holds a path separator, so its file lies in another folder");
    if (name.contains(QStringLiteral("..")))
        return QStringLiteral("holds \"..\", which names the folder above on some systems");
    for (const QChar c : name) {
        if (QStringView(u"<>:\"|?*").contains(c))
            return QStringLiteral("holds '%1', which Windows does not allow in file names").arg(c);
        if (c.unicode() < 0x20)
            return QStringLiteral("holds a control character, which Windows does not allow in "
                                  "file names");
    }
    return {};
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
                       .arg(f.leftOut())
                       .arg(FindingList::KeptPerKindAndFile);
    return summary;
}

CatalogueCheck::CatalogueCheck(const QString& folder, bool strict)
    : layout_(DeriveFolders(QDir::toNativeSeparators(QDir(folder).absolutePath()))),
      folderFound_(QFileInfo(folder).isDir()), result_{FindingList(strict), {}}
{
}

std::optional<qint64> CatalogueCheck::FighterSeen::recordFor(const QString& year) const
{
    if (years.size() < FewYears) {
        for (const YearSeen& seen : years)
            if (seen.year == year)
                return seen.line;
        return std::nullopt;
    }
    if (const auto found = yearsByName.constFind(year); found != yearsByName.cend())
        return *found;
    return std::nullopt;
}

void CatalogueCheck::FighterSeen::add(const QString& year, qint64 line)
{
    if (years.size() < FewYears) {
        years.append({year, line});
        if (years.size() < FewYears)
            return;
        for (const YearSeen& seen : years)
            yearsByName.insert(seen.year, seen.line);
        return;
    }
    yearsByName.insert(year, line);
}

void CatalogueCheck::add(const QString& kind, Severity severity, const QString& file,
                         FieldReader::Place at, const QString& text)
{
    result_.findings.add(kind, severity, file, at.line, at.column, text);
}

void CatalogueCheck::add(const QString& kind, Severity severity, const QString& file,
                         const QString& text)
{
    result_.findings.add(kind, severity, file, 0, 0, text);
}

CheckResult CatalogueCheck::run()
{
    if (!folderFound_)
        return std::move(result_);
    // In the window's order: the lists at start, then each country as it is chosen.
    const auto countries = readList(QStringLiteral("countries.txt"), layout_.countriesList());
    if (const auto years = readList(QStringLiteral("years.txt"), layout_.yearsList())) {
        years_.emplace();
        for (const Entry& year : *years)
            years_->insert(year.name);
    }
    if (countries) {
        QSet<QString> checked;
        for (const Entry& country : *countries) {
            ++result_.counts.countries;
            if (!checked.contains(country.name)) {
                checked.insert(country.name);
                checkCountry(country);
            }
        }
    }
    checkPlaceholder();
    if (countries)
        noteUnusedFiles();
    result_.counts.sights = sightNames_.size();
    return std::move(result_);
}

// A list file read as the window reads it; nullopt when it could not be opened. The entries
// before a failure count: the window has listed them when it ends.
std::optional<QList<CatalogueCheck::Entry>> CatalogueCheck::readList(const QString& fileName,
                                                                     const QString& path)
{
    const QString fatal = QStringLiteral("ZRV ends at start with \"ZRV has to close\"");
    std::optional<FieldReader> reader;
    try {
        reader.emplace(path);
    } catch (const FileFailure& failure) {
        add(QStringLiteral("list missing"), Severity::Error, fileName,
            (failure.isFileNotFound()
                 ? QStringLiteral("the file is missing") + letterCaseHint(path)
                 : QStringLiteral("the file cannot be read (%1)").arg(failure.reason())) +
                QStringLiteral(": ") + fatal);
        return std::nullopt;
    }
    checkLetterCase(path, fileName, QStringLiteral("list"), {}, {});
    QList<Entry> entries;
    try {
        while (!reader->AtEnd()) {
            QString name = reader->ReadField();
            observeField(*reader, name, fileName);
            entries.append({std::move(name), reader->fieldPlace()});
        }
    } catch (const FileFailure& failure) {
        add(QStringLiteral("list damaged"), Severity::Error, fileName, reader->fieldPlace(),
            (reader->fieldQuoted() ? QStringLiteral("this quoted entry has no closing quote")
                                   : failure.reason()) +
                QStringLiteral(": ") + fatal);
    }
    observeFile(*reader, fileName);
    return entries;
}

void CatalogueCheck::checkCountry(const Entry& country)
{
    const QString countriesFile = QStringLiteral("countries.txt");
    const QString fileName = country.name + QStringLiteral(".txt");
    const QString path = layout_.countryFile(country.name);
    countryFiles_.insert(fileName);
    checkName(country.name, QStringLiteral("country"), countriesFile, country.place);

    std::optional<FieldReader> reader;
    try {
        reader.emplace(path);
    } catch (const FileFailure& failure) {
        if (failure.isFileNotFound())
            add(QStringLiteral("country file missing"), Severity::Error, countriesFile,
                country.place,
                QStringLiteral("country %1 has no file %2%3: choosing it says \"Country file not "
                               "found!\"")
                    .arg(quoted(country.name), quoted(fileName), letterCaseHint(path)));
        else
            add(QStringLiteral("country file unreadable"), Severity::Error, countriesFile,
                country.place,
                QStringLiteral("the file %1 of country %2 cannot be read (%3): choosing it says "
                               "\"Country file may be corrupted!\"")
                    .arg(quoted(fileName), quoted(country.name), failure.reason()));
        return;
    }
    checkLetterCase(path, fileName, QStringLiteral("country file"), countriesFile, country.place);
    checkRecords(*reader, fileName, country.name);
    observeFile(*reader, fileName);
}

void CatalogueCheck::checkRecords(FieldReader& reader, const QString& fileName,
                                  const QString& country)
{
    fighters_.clear();
    QString previous;
    bool first = true;
    FieldReader::Place recordAt;
    int fieldsRead = 0;
    try {
        while (!reader.AtEnd()) {
            fieldsRead = 0;
            const QString fighter = reader.ReadField();
            recordAt = reader.fieldPlace();
            observeField(reader, fighter, fileName);
            fieldsRead = 1;
            const QString year = reader.ReadField();
            const FieldReader::Place yearAt = reader.fieldPlace();
            observeField(reader, year, fileName);
            fieldsRead = 2;
            const QString sight = reader.ReadField();
            observeField(reader, sight, fileName);
            fieldsRead = 3;
            ++result_.counts.records;

            // Starting from an empty name, the window lists no first fighter without one.
            if (first && fighter.isEmpty())
                add(QStringLiteral("first fighter empty"), Severity::Warning, fileName, recordAt,
                    QStringLiteral("the first record has no fighter name: the fighter list does "
                                   "not show it"));
            first = false;
            if (fighter != previous) {
                const auto seen = fighters_.constFind(fighter);
                if (seen != fighters_.cend()) {
                    add(QStringLiteral("fighter split"), Severity::Warning, fileName, recordAt,
                        QStringLiteral("fighter %1 is listed twice: its records are split by "
                                       "another fighter's (its first run starts at line %2)")
                            .arg(quoted(fighter))
                            .arg(seen->firstRunLine));
                } else {
                    fighters_.insert(fighter, {recordAt.line, {}, {}});
                    ++result_.counts.fighters;
                }
                previous = fighter;
            }
            checkRecord(fileName, fighter, recordAt, year, yearAt, sight, reader.fieldPlace());
        }
    } catch (const FileFailure& failure) {
        const QString message =
            QStringLiteral(": choosing %1 says \"Country file may be corrupted!\"")
                .arg(quoted(country));
        if (reader.fieldQuoted())
            add(QStringLiteral("country file damaged"), Severity::Error, fileName,
                reader.fieldPlace(),
                QStringLiteral("this quoted field has no closing quote") + message);
        else if (failure.code() == FailureCode::InputPastEndOfFile)
            add(QStringLiteral("country file damaged"), Severity::Error, fileName, recordAt,
                QStringLiteral("the file ends inside this record, after %1 of its three fields")
                        .arg(fieldsRead) +
                    message);
        else
            add(QStringLiteral("country file damaged"), Severity::Error, fileName,
                failure.reason() + message);
    }
}

void CatalogueCheck::checkRecord(const QString& fileName, const QString& fighter,
                                 FieldReader::Place at, const QString& year,
                                 FieldReader::Place yearAt, const QString& sight,
                                 FieldReader::Place sightAt)
{
    FighterSeen& seen = fighters_[fighter];
    if (const auto first = seen.recordFor(year))
        add(QStringLiteral("record twice"), Severity::Warning, fileName, at,
            QStringLiteral("a second record for %1 in %2 is never used: the one at line %3 "
                           "comes first")
                .arg(quoted(fighter), quoted(year))
                .arg(*first));
    else
        seen.add(year, at.line);

    if (years_ && !years_->contains(year))
        add(QStringLiteral("year not listed"), Severity::Warning, fileName, yearAt,
            QStringLiteral("year %1 is not in years.txt: this record can never be picked")
                .arg(quoted(year)));

    const QString name = SightFileName(sight, QString());
    if (!sightNames_.contains(name)) {
        sightNames_.insert(name);
        checkSight(sight, fileName, sightAt);
    }
}

// Once per sight, at the first record that names it.
void CatalogueCheck::checkSight(const QString& sight, const QString& fileName,
                                FieldReader::Place at)
{
    const QString name = SightFileName(sight, QString());
    checkName(name, QStringLiteral("sight"), fileName, at);

    const QString sightFile = QStringLiteral("Sights/") + SightFileName(sight, ".spt");
    const QString sightPath = layout_.sightFile(sight);
    if (QFile file(sightPath); !file.open(QIODevice::ReadOnly))
        add(QStringLiteral("sight file missing"), Severity::Error, fileName, at,
            QStringLiteral("sight %1 has no file %2%3: Load Gunsight would end ZRV with \"ZRV "
                           "has to close\"")
                .arg(quoted(name), quoted(sightFile),
                     QFileInfo::exists(sightPath)
                         ? QStringLiteral(" that can be read (%1)").arg(file.errorString())
                         : letterCaseHint(sightPath)));
    else
        checkLetterCase(sightPath, sightFile, QStringLiteral("sight file"), fileName, at);

    const QString preview = QStringLiteral("Sights/") + SightFileName(sight, ".bmp");
    const QString previewPath = layout_.sightPicture(sight);
    switch (CheckPicture(previewPath)) {
    case PictureState::Readable:
        checkLetterCase(previewPath, preview, QStringLiteral("preview"), fileName, at);
        return;
    case PictureState::Missing:
        add(QStringLiteral("preview missing"), Severity::Warning, fileName, at,
            QStringLiteral("sight %1 has no preview %2%3: Nopic.bmp shows in its place")
                .arg(quoted(name), quoted(preview), letterCaseHint(previewPath)));
        break;
    case PictureState::Unreadable:
        add(QStringLiteral("preview unreadable"), Severity::Warning, fileName, at,
            QStringLiteral("the preview %1 of sight %2 is not a picture that can be shown: "
                           "Nopic.bmp shows in its place")
                .arg(quoted(preview), quoted(name)));
        break;
    }
    if (sightWithoutPreview_.isNull())
        sightWithoutPreview_ = name;
}

void CatalogueCheck::checkPlaceholder()
{
    const QString fileName = QStringLiteral("Nopic.bmp");
    const QString path = layout_.placeholderPicture();
    const PictureState state = CheckPicture(path);
    if (state == PictureState::Readable) {
        checkLetterCase(path, fileName, QStringLiteral("placeholder"), {}, {});
        return;
    }
    const QString what = state == PictureState::Missing
                             ? QStringLiteral("the file is missing") + letterCaseHint(path)
                             : QStringLiteral("the file is not a picture that can be shown");
    if (!sightWithoutPreview_.isNull())
        add(QStringLiteral("placeholder"), Severity::Error, fileName,
            what + QStringLiteral(": choosing sight %1, whose preview cannot be shown, would "
                                  "end ZRV with \"ZRV has to close\"")
                       .arg(quoted(sightWithoutPreview_)));
    else
        add(QStringLiteral("placeholder"), Severity::Warning, fileName,
            what + QStringLiteral(": every preview can be shown now, but a sight added "
                                  "without one would end ZRV"));
}

void CatalogueCheck::noteUnusedFiles()
{
    const QStringList lists = {QStringLiteral("countries.txt"), QStringLiteral("years.txt")};
    for (const QString& name : QDir(layout_.DataFolder).entryList({"*.txt"}, QDir::Files)) {
        if (!lists.contains(name) && !countryFiles_.contains(name))
            add(QStringLiteral("unused country file"), Severity::Note, name,
                QStringLiteral("countries.txt names no country %1: ZRV never reads this file")
                    .arg(quoted(name.chopped(4))));
    }
    for (const QString& name :
         QDir(layout_.SightsFolder).entryList({"*.spt", "*.bmp"}, QDir::Files)) {
        if (!sightNames_.contains(name.chopped(4)))
            add(QStringLiteral("unused sight file"), Severity::Note,
                QStringLiteral("Sights/") + name,
                QStringLiteral("no record names the sight %1: ZRV never uses this file")
                    .arg(quoted(name.chopped(4))));
    }
}

void CatalogueCheck::observeField(const FieldReader& reader, const QString& field,
                                  const QString& fileName)
{
    const FieldReader::Place at = reader.fieldPlace();
    if (reader.fieldAfterBlankLine())
        add(QStringLiteral("blank line"), Severity::Note, fileName, at,
            QStringLiteral("a blank line comes before this field: ZRV skips it, other programs "
                           "may read an empty record"));
    if (reader.fieldHadTrailingSpaces())
        add(QStringLiteral("trailing spaces"), Severity::Note, fileName, at,
            QStringLiteral("ZRV drops the spaces at the end of %1; other programs may keep "
                           "them")
                .arg(quoted(field)));
    if (reader.fieldHadTextAfterQuote())
        add(QStringLiteral("text after quote"), Severity::Note, fileName, at,
            QStringLiteral("ZRV drops the text after the closing quote of %1").arg(quoted(field)));
    if (!reader.decodesUtf8()) {
        // Decoded as Windows-1252 a byte is one character, so its column follows from its index.
        for (qsizetype i = 0; i < field.size(); ++i) {
            if (isUndefinedInWindows1252(field.at(i)))
                add(QStringLiteral("undefined byte"), Severity::Note, fileName,
                    {at.line, at.column + i + (reader.fieldQuoted() ? 1 : 0)},
                    QStringLiteral("the byte 0x%1 means nothing in Windows-1252, as which this "
                                   "file is read (it is not UTF-8)")
                        .arg(QString::number(field.at(i).unicode(), 16).toUpper()));
        }
    }
}

void CatalogueCheck::observeFile(const FieldReader& reader, const QString& fileName)
{
    const FieldReader::LineEnds& ends = reader.lineEnds();
    if (ends.loneLf > 0)
        add(QStringLiteral("lone LF"), Severity::Note, fileName, {ends.firstLoneLfLine, 0},
            QStringLiteral("%1 in a lone LF, the first here; ZRV reads them, Windows "
                           "programs expect CR LF")
                .arg(plural(ends.loneLf, "line ends", "lines end")));
    if (ends.loneCr > 0)
        add(QStringLiteral("lone CR"), Severity::Note, fileName, {ends.firstLoneCrLine, 0},
            QStringLiteral("%1 in a lone CR, the first here; ZRV reads them, other programs "
                           "may not")
                .arg(plural(ends.loneCr, "line ends", "lines end")));
}

void CatalogueCheck::checkName(const QString& name, const QString& what, const QString& fileName,
                               FieldReader::Place at)
{
    const QString problem = nameProblem(name);
    if (!problem.isEmpty())
        add(QStringLiteral("name"), Severity::Warning, fileName, at,
            QStringLiteral("the %1 name %2 %3: a pack that works on one system may fail on "
                           "another")
                .arg(what, quoted(name), problem));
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

QString CatalogueCheck::letterCaseHint(const QString& path)
{
    const QFileInfo info(path);
    const QString name = info.fileName();
    for (const QString& entry : folderEntries(info.absolutePath()))
        if (entry != name && entry.compare(name, Qt::CaseInsensitive) == 0)
            return QStringLiteral(" (there is %1, which differs in letter case: names must "
                                  "match exactly)")
                .arg(quoted(entry));
    return {};
}

// A file found under a name that differs from it in letter case, as on Windows, would be
// missing on Linux.
void CatalogueCheck::checkLetterCase(const QString& path, const QString& fileName,
                                     const QString& kind, const QString& referrer,
                                     FieldReader::Place at)
{
    const QFileInfo info(path);
    const QStringList& entries = folderEntries(info.absolutePath());
    if (entries.contains(info.fileName()))
        return;
    const QString hint = letterCaseHint(path);
    if (hint.isEmpty())
        return;
    const QString text = QStringLiteral("%1 is found only because this system ignores letter "
                                        "case%2; on Linux it is missing")
                             .arg(quoted(fileName), hint);
    if (referrer.isEmpty())
        add(QStringLiteral("letter case ") + kind, Severity::Warning, fileName, text);
    else
        add(QStringLiteral("letter case ") + kind, Severity::Warning, referrer, at, text);
}
