#include "FindingsModel.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>

#include <algorithm>
#include <iterator>

namespace model
{

namespace
{

QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Windows' upper case of a UTF-16 unit, written down from Windows' table (RtlUpcaseUnicodeChar,
// dumped under Wine for all 65,536 units) and not derived as the program derives it: Qt's upper
// case of the unit, but for the 54 units where Windows' table says otherwise, listed here.
char16_t windowsUpperCase(char16_t unit)
{
    // Windows gives these no other upper case: the micro sign, dotless i, long s, the
    // title-case digraphs, the iota forms U+0345 and U+1FBE, final sigma, the Greek symbols,
    // the Cyrillic variant letters and long s with dot above.
    static constexpr char16_t ownUpperCase[] = {
        0x00b5, 0x0131, 0x017f, 0x01c5, 0x01c8, 0x01cb, 0x01f2, 0x0345, 0x03c2,
        0x03d0, 0x03d1, 0x03d5, 0x03d6, 0x03f0, 0x03f1, 0x03f5, 0x1c80, 0x1c81,
        0x1c82, 0x1c83, 0x1c84, 0x1c85, 0x1c86, 0x1c87, 0x1c88, 0x1e9b, 0x1fbe,
    };
    if (std::find(std::begin(ownUpperCase), std::end(ownUpperCase), unit) != std::end(ownUpperCase))
        return unit;
    // And these Greek small letters with a iota subscript, which Qt leaves as they are, Windows
    // gives the capital with it: eight units on in U+1F80-1FA7, nine for U+1FB3, 1FC3, 1FF3.
    if (unit >= 0x1f80 && unit <= 0x1fa7 && (unit & 0xf) < 8)
        return char16_t(unit + 8);
    if (unit == 0x1fb3 || unit == 0x1fc3 || unit == 0x1ff3)
        return char16_t(unit + 9);
    return QChar(unit).toUpper().unicode();
}

// Whether Windows takes two file names for one: as long, and each unit with the same upper case.
bool sameIgnoringCase(QStringView a, QStringView b)
{
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i)
        if (windowsUpperCase(a.at(i).unicode()) != windowsUpperCase(b.at(i).unicode()))
            return false;
    return true;
}

// "C:x" names a place on drive C: as Windows reads it, so no file of the catalogue.
bool namesADrive(const QString& name)
{
    return name.size() >= 2 && name[1] == u':' &&
           ((name[0] >= u'A' && name[0] <= u'Z') || (name[0] >= u'a' && name[0] <= u'z'));
}

// The country file as Windows finds it: by its exact name, else the one file whose name differs
// only in letter case; "" when there is none, or more than one, or when the name is a drive's
// ("S:.txt"), which Windows never looks for in the folder, whatever file here bears that name.
QString countryFileFound(const QString& folder, const QString& name)
{
    if (namesADrive(name))
        return {};
    const QString exact = folder + u'/' + name;
    if (QFileInfo::exists(exact))
        return exact;
    QStringList same;
    for (const QString& entry : QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System))
        if (sameIgnoringCase(entry, name))
            same.append(entry);
    return same.size() == 1 ? folder + u'/' + same.first() : QString();
}

// Whether a folder has an entry that is `name` in another letter case only.
bool inOtherCaseOnly(const QString& folder, const QString& name)
{
    if (QFileInfo::exists(folder + u'/' + name))
        return false;
    const QStringList entries = QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot |
                                                       QDir::Hidden | QDir::System);
    return std::any_of(entries.begin(), entries.end(),
                       [&](const QString& entry) { return sameIgnoringCase(entry, name); });
}

bool hasSeparatorOrNul(const QString& name)
{
    return name.contains(u'/') || name.contains(u'\\') || name.contains(QChar(0));
}

} // namespace

QString SightName(const QString& sight)
{
    qsizetype spaces = 0;
    while (spaces < sight.size() && sight[spaces] == u' ')
        ++spaces;
    return sight.mid(spaces);
}

const TextFile& ReadTextFile(std::map<QString, TextFile>& files, const QString& path)
{
    auto found = files.find(path);
    if (found != files.end())
        return found->second;
    TextFile& f = files[path];
    f.bytes = readFile(path);
    f.reading = model::Read(f.bytes);
    f.lines = model::Lines(f.bytes, f.reading.bom);
    for (const model::Field& field : f.reading.fields) {
        f.places.insert({field.place.line, field.place.column});
        f.fieldLines.insert(field.place.line);
    }
    f.places.insert({f.reading.end.line, f.reading.end.column});
    f.fieldLines.insert(f.reading.end.line);
    return f;
}

// The counts the summary gives, as the model reads the catalogue.
CatalogueCounts ExpectedCounts(const QString& folder, std::map<QString, TextFile>& files)
{
    CatalogueCounts counts;
    const QString list = folder + QStringLiteral("/countries.txt");
    // A list file that cannot be opened or ends in an open quote ends ZRV at start: nothing
    // past the lists is checked, so nothing is counted.
    for (const QString& path : {list, folder + QStringLiteral("/years.txt")}) {
        if (QFile file(path); !file.open(QIODevice::ReadOnly))
            return counts;
        if (ReadTextFile(files, path).reading.unclosedQuote)
            return counts;
    }
    QSet<QString> checked;
    QSet<QString> sights;
    for (const model::Field& country : ReadTextFile(files, list).reading.fields) {
        ++counts.countries;
        if (checked.contains(country.text))
            continue;
        checked.insert(country.text);
        const QString path = countryFileFound(folder, country.text + QStringLiteral(".txt"));
        if (QFile file(path); path.isEmpty() || !file.open(QIODevice::ReadOnly))
            continue;
        const model::Country read = model::ReadCountry(ReadTextFile(files, path).reading);
        counts.records += qint64(read.records.size());
        counts.fighters += QSet<QString>(read.fighters.begin(), read.fighters.end()).size();
        for (const model::Record& record : read.records)
            sights.insert(SightName(record.sight));
    }
    counts.sights = sights.size();
    return counts;
}

QString PlaceText(qint64 line, qint64 column)
{
    return column ? QStringLiteral("%1:%2").arg(line).arg(column) : QString::number(line);
}

std::optional<ExpectedFindings> FindingsCalledFor(const QString& folder,
                                                  std::map<QString, TextFile>& files)
{
    const QString countriesPath = folder + QStringLiteral("/countries.txt");
    const QString yearsPath = folder + QStringLiteral("/years.txt");
    if (!QFileInfo(countriesPath).isFile() || !QFileInfo(yearsPath).isFile())
        return std::nullopt;
    const TextFile& countries = ReadTextFile(files, countriesPath);
    const TextFile& yearsFile = ReadTextFile(files, yearsPath);
    if (countries.reading.unclosedQuote || yearsFile.reading.unclosedQuote)
        return std::nullopt;

    ExpectedFindings e;
    const auto expect = [&](const char* kind, const QString& file, const QString& what) {
        e.byKindAndFile[{QLatin1String(kind), file}].append(what);
    };
    // Each byte Windows-1252 leaves undefined in the fields of a file read as Windows-1252.
    const auto undefinedBytes = [&](const TextFile& f, const QString& file) {
        if (f.reading.utf8)
            return;
        for (const model::Field& field : f.reading.fields) {
            const qsizetype start = f.lines[field.place.line - 1].start + field.place.column - 1 +
                                    (field.quoted ? 1 : 0);
            for (qsizetype i = 0; i < field.bytes.size(); ++i) {
                if (!model::IsUndefinedInWindows1252(static_cast<unsigned char>(field.bytes[i])))
                    continue;
                const qsizetype offset = start + i;
                const auto line =
                    std::upper_bound(f.lines.begin(), f.lines.end(), offset,
                                     [](qsizetype o, const model::Line& l) { return o < l.start; });
                const qint64 number = line - f.lines.begin();
                expect("undefined byte", file, PlaceText(number, offset - (line - 1)->start + 1));
            }
        }
    };
    undefinedBytes(countries, QStringLiteral("countries.txt"));
    undefinedBytes(yearsFile, QStringLiteral("years.txt"));
    QSet<QString> years;
    for (const model::Field& year : yearsFile.reading.fields)
        years.insert(year.text);

    QSet<QString> countryFiles;
    QSet<QString> namedSights;
    QSet<QString> checkedSights;
    for (const model::Field& country : countries.reading.fields) {
        const QString fileName = country.text + QStringLiteral(".txt");
        if (countryFiles.contains(fileName))
            continue;
        countryFiles.insert(fileName);
        if (hasSeparatorOrNul(country.text) || namesADrive(country.text) ||
            inOtherCaseOnly(folder, fileName))
            return std::nullopt;
        const QString path = folder + u'/' + fileName;
        if (!QFileInfo(path).isFile())
            continue;
        const TextFile& f = ReadTextFile(files, path);
        undefinedBytes(f, fileName);
        const std::vector<model::Field>& fields = f.reading.fields;

        QHash<QString, bool> listed; // by fighter: whether a run of it is listed yet
        QHash<std::pair<QString, QString>, qint64> firstRecord;
        QString previous;
        for (std::size_t k = 0; k + 3 <= fields.size(); k += 3) {
            const model::Field& fighter = fields[k];
            const model::Field& year = fields[k + 1];
            const model::Field& sight = fields[k + 2];
            const QString at = PlaceText(fighter.place.line, fighter.place.column);
            if (fighter.text != previous || k == 0) {
                const bool listedRun = fighter.text != previous;
                const auto seen = listed.find(fighter.text);
                if (seen == listed.end())
                    listed.insert(fighter.text, listedRun);
                else if (*seen)
                    expect("fighter split", fileName, at);
                else
                    *seen = true;
                previous = fighter.text;
            }
            bool reached = true;
            const auto first = firstRecord.constFind({fighter.text, year.text});
            if (first != firstRecord.cend()) {
                expect("record twice", fileName, at + QStringLiteral(" first %1").arg(*first));
                reached = false;
            } else {
                firstRecord.insert({fighter.text, year.text}, fighter.place.line);
            }
            if (!years.contains(year.text)) {
                expect("year not listed", fileName, PlaceText(year.place.line, year.place.column));
                reached = false;
            }

            const QString name = SightName(sight.text);
            namedSights.insert(name);
            if (name.isEmpty() || hasSeparatorOrNul(name) ||
                inOtherCaseOnly(folder + QStringLiteral("/Sights"), name + QStringLiteral(".spt")))
                e.sightsKnown = false;
            if (!reached || checkedSights.contains(name))
                continue;
            if (!listed.value(fighter.text))
                e.sightsKnown = false;
            checkedSights.insert(name);
            if (namesADrive(name) ||
                !QFileInfo(folder + QStringLiteral("/Sights/") + name + QStringLiteral(".spt"))
                     .isFile())
                expect("sight file missing", fileName,
                       PlaceText(sight.place.line, sight.place.column));
        }
    }

    for (const QString& name : QDir(folder).entryList({"*.txt"}, QDir::Files)) {
        if (name == u"countries.txt" || name == u"years.txt" || countryFiles.contains(name))
            continue;
        // A country file in another letter case returned above.
        expect("unused country file", name, QString());
    }
    for (const QString& name :
         QDir(folder + QStringLiteral("/Sights")).entryList({"*.spt", "*.bmp"}, QDir::Files)) {
        const QString sight = name.chopped(4);
        if (namedSights.contains(sight))
            continue;
        if (std::any_of(namedSights.begin(), namedSights.end(),
                        [&](const QString& named) { return sameIgnoringCase(named, sight); }))
            e.sightsKnown = false;
        expect("unused sight file", QStringLiteral("Sights/") + name, QString());
    }
    return e;
}

} // namespace model
