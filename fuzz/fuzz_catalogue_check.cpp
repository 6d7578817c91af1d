// The checker on a small catalogue made from each input, in a scratch folder. Its first bytes
// choose which files exist and how long each is; the rest fill them in turn. The country files
// are those of the first entries of countries.txt and the sight files those of the first
// sights their records name, as the plain model of the format reads them, so that the checker
// reaches past the lists. Whatever the catalogue, the checker must end (libFuzzer bounds its
// time and memory) and its report must hold together:
//  - the exit status is 1 exactly when an error is printed, and --strict prints no warning;
//  - each finding is one line, FILE[:LINE[:COLUMN]]: error|warning|note: text, as it says;
//  - FILE exists in the folder, or the finding says it is missing;
//  - LINE:COLUMN is the place of a field or of the end of the file as the model reads that
//    file, or, for a file read as Windows-1252, a byte that code page leaves undefined; a
//    LINE alone is a line that ends in a lone CR or LF; every line a text names holds a field
//    and does not come after the finding's;
//  - the summary counts what the model reads (countries, fighters, records, sights), and its
//    errors, warnings and notes are the findings printed and those it says it left out;
//  - the findings the model's records call for are there, no more, each of its kind in its
//    file at its line, the first few of each kind in a file kept (FindingsModel.h): a record
//    twice, a fighter split, a year not listed, an undefined byte, a sight without its file,
//    a file no record names.
#include "CatalogueCheck.h"
#include "FindingsModel.h"
#include "FormatModel.h"
#include "FuzzInput.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QSet>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <optional>
#include <set>

namespace
{

// Which files the catalogue has: the header of each input, zeros where the input is shorter.
struct Header {
    enum : std::uint8_t {
        CountriesList = 1,
        YearsList = 2,
        Placeholder = 4,
        SightsFolder = 8,
        Strict = 16,
        PlaceholderFromInput = 32, // else a readable bitmap
        SpareFiles = 64,           // a country file and a sight file nothing names
        OtherCase = 128,           // country files written in the other letter case
    };
    std::uint8_t flags = 0;
    int countryFiles = 0;               // of the first entries of countries.txt, up to 7
    std::uint8_t sightFiles = 0;        // bit i: the i-th sight named has its .spt
    std::uint8_t previews = 0;          // bit i: the i-th sight named has its .bmp
    std::uint8_t previewsFromInput = 0; // bit i: that .bmp filled from the input
    // The bytes of countries.txt, years.txt and each country file: 16 bits each, little-endian.
    qsizetype lengths[9] = {};

    static constexpr qsizetype Size = 5 + 2 * 9;
    explicit Header(QByteArrayView input)
    {
        QByteArray h(Size, '\0');
        std::memcpy(h.data(), input.data(), qMin(input.size(), Size));
        const auto byte = [&](int i) { return static_cast<std::uint8_t>(h[i]); };
        flags = byte(0);
        countryFiles = byte(1) & 7;
        sightFiles = byte(2);
        previews = byte(3);
        previewsFromInput = byte(4);
        for (int i = 0; i < 9; ++i)
            lengths[i] = byte(5 + 2 * i) | byte(6 + 2 * i) << 8;
    }
};
constexpr qsizetype PictureFromInput = 64;

// A readable 1 x 1 Windows bitmap.
const QByteArray Bitmap("BM\x3A\0\0\0\0\0\0\0\x36\0\0\0"
                        "\x28\0\0\0\x01\0\0\0\x01\0\0\0\x01\0\x18\0\0\0\0\0\x04\0\0\0"
                        "\x13\x0B\0\0\x13\x0B\0\0\0\0\0\0\0\0\0\0"
                        "\0\0\xFF\0",
                        58);

struct Catalogue {
    QString folder;
    QByteArrayView rest;
    QSet<QString> written; // relative paths

    QByteArrayView take(qsizetype size)
    {
        const QByteArrayView piece = rest.first(qMin(size, rest.size()));
        rest = rest.sliced(piece.size());
        return piece;
    }
    void write(const QString& relative, QByteArrayView content)
    {
        QFile file(folder + u'/' + relative);
        if (!file.open(QIODevice::WriteOnly) ||
            file.write(content.data(), content.size()) != content.size() || !file.flush()) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(file.fileName()));
            std::abort();
        }
        written.insert(relative);
    }
};

// A name that makes one file in the catalogue folder here: "\\" separates folders too.
bool usableFileName(const QString& name)
{
    return !name.contains(u'/') && !name.contains(u'\\') && !name.contains(QChar(0)) &&
           name.toUtf8().size() < 200;
}

// Each letter in its other case: a small letter's capital, any other letter's small one, so
// that a title-case "ǅ" or "ᾼ" becomes "ǆ" or "ᾳ".
QString otherCase(const QString& name)
{
    QString flipped = name;
    for (QChar& c : flipped)
        c = c.isLower() ? c.toUpper() : c.toLower();
    return flipped;
}

// The scratch catalogue, made anew for each input (scripts/fuzz gives each run a temporary
// folder of its own).
QString makeCatalogue(QByteArrayView input, const Header& h)
{
    static const QString root = QDir::temp().filePath(
        QStringLiteral("zrv-fuzz-check-%1").arg(QCoreApplication::applicationPid()));
    static const struct Remover {
        ~Remover() { QDir(root).removeRecursively(); }
    } remover;
    const QString folder = root + QStringLiteral("/ZRV");
    if (!QDir(folder).removeRecursively() || !QDir().mkpath(folder)) {
        std::fprintf(stderr, "cannot make %s\n", qPrintable(folder));
        std::abort();
    }

    Catalogue c{folder, input.sliced(qMin(input.size(), Header::Size)), {}};

    const QByteArrayView countries = c.take(h.lengths[0]);
    const QByteArrayView years = c.take(h.lengths[1]);
    if (h.flags & Header::CountriesList)
        c.write(QStringLiteral("countries.txt"), countries);
    if (h.flags & Header::YearsList)
        c.write(QStringLiteral("years.txt"), years);

    std::vector<QString> sights;
    const model::Reading list = model::Read(countries);
    int made = 0;
    for (std::size_t i = 0; i < list.fields.size() && made < h.countryFiles; ++i) {
        const QString& name = list.fields[i].text;
        QString file =
            (h.flags & Header::OtherCase ? otherCase(name) : name) + QStringLiteral(".txt");
        const QByteArrayView content = c.take(h.lengths[2 + made++]);
        if (!usableFileName(name) || file == u"countries.txt" || file == u"years.txt" ||
            c.written.contains(file))
            continue;
        c.write(file, content);
        for (const model::Record& record : model::ReadCountry(model::Read(content)).records) {
            const QString sight = model::SightName(record.sight);
            if (sights.size() < 8 && usableFileName(sight) &&
                std::find(sights.begin(), sights.end(), sight) == sights.end())
                sights.push_back(sight);
        }
    }

    if (h.flags & Header::Placeholder)
        c.write(QStringLiteral("Nopic.bmp"), h.flags & Header::PlaceholderFromInput
                                                 ? c.take(PictureFromInput)
                                                 : QByteArrayView(Bitmap));
    if (!(h.flags & Header::SightsFolder) || !QDir(folder).mkdir(QStringLiteral("Sights")))
        return folder;
    for (std::size_t i = 0; i < sights.size(); ++i) {
        if (h.sightFiles & (1 << i))
            c.write(QStringLiteral("Sights/") + sights[i] + QStringLiteral(".spt"), "sight");
        if (h.previews & (1 << i))
            c.write(QStringLiteral("Sights/") + sights[i] + QStringLiteral(".bmp"),
                    h.previewsFromInput & (1 << i) ? c.take(PictureFromInput)
                                                   : QByteArrayView(Bitmap));
    }
    if (h.flags & Header::SpareFiles) {
        c.write(QStringLiteral("Spare.txt"), "A,1940,B\r\n");
        c.write(QStringLiteral("Sights/Spare.spt"), "sight");
    }
    return folder;
}

void expectPlaceInside(const Finding& finding, const model::TextFile& f)
{
    const QByteArray printed = FormatFinding(finding).toUtf8();
    const auto expect = [&](bool condition, const char* what) {
        Expect(condition, (QByteArray(what) + ": " + printed).constData());
    };
    if (finding.line == 0)
        return;
    expect(finding.line <= qint64(f.lines.size()), "a finding's line lies past its file's end");
    const model::Line& line = f.lines[finding.line - 1];
    if (finding.column == 0) {
        expect(line.end == 'r' || line.end == 'n', "a finding about a line end at another line");
        return;
    }
    expect(finding.column <= line.length + 1, "a finding's column lies past its line's end");
    if (f.places.contains({finding.line, finding.column}))
        return;
    const qsizetype offset = line.start + finding.column - 1;
    expect(!f.reading.utf8 && offset < f.bytes.size() &&
               model::IsUndefinedInWindows1252(static_cast<unsigned char>(f.bytes[offset])),
           "a finding's place is neither a field's nor a byte Windows-1252 leaves undefined");
}

// Whether a terminal or an editor acts on the character instead of showing it: the controls of
// C0, DEL and C1, the line and paragraph separators, the bidirectional marks, embeddings,
// overrides and isolates, the zero-width characters and the byte-order mark.
bool actedOn(QChar c)
{
    const char16_t u = c.unicode();
    return u < 0x20 || (u >= 0x7F && u < 0xA0) || u == 0x2028 || u == 0x2029 ||
           (u >= 0x202A && u <= 0x202E) || (u >= 0x2066 && u <= 0x2069) ||
           (u >= 0x200B && u <= 0x200F) || u == 0x061C || u == 0xFEFF;
}

// A name as zrv-check prints it: each such character as "\r", "\n", "\xHH" (up to U+00FF) or
// "\uHHHH", and a backslash before one of those letters as "\x5C".
QString shownName(const QString& name)
{
    QString shown;
    for (qsizetype i = 0; i < name.size(); ++i) {
        const QChar c = name.at(i);
        const char16_t u = c.unicode();
        if (u == u'\\' && i + 1 < name.size() && QStringLiteral("rnxu").contains(name.at(i + 1)))
            shown += QStringLiteral("\\x5C");
        else if (u == u'\r' || u == u'\n')
            shown += u == u'\r' ? QStringLiteral("\\r") : QStringLiteral("\\n");
        else if (actedOn(c))
            shown += (u < 0x100 ? QStringLiteral("\\x%1") : QStringLiteral("\\u%1"))
                         .arg(QString::number(u, 16).toUpper(), u < 0x100 ? 2 : 4, u'0');
        else
            shown += c;
    }
    return shown;
}

// The kind of a finding the model can call for, told by its text; "" for any other.
QString kindOf(const Finding& f)
{
    const QString& t = f.text;
    if (t.startsWith(u"a second record for ") && t.contains(u" is never used: the one at line "))
        return QStringLiteral("record twice");
    if (t.startsWith(u"fighter \"") && t.contains(u"\" is listed twice"))
        return QStringLiteral("fighter split");
    if (t.startsWith(u"year \"") &&
        t.endsWith(u"\" is not in years.txt: this record can never be picked"))
        return QStringLiteral("year not listed");
    if (t.startsWith(u"the byte 0x") && t.contains(u" means nothing in Windows-1252"))
        return QStringLiteral("undefined byte");
    if (t.startsWith(u"sight \"") && t.contains(u"\" has no file \"Sights/"))
        return QStringLiteral("sight file missing");
    if (t.startsWith(u"no record names the sight "))
        return QStringLiteral("unused sight file");
    if (t.startsWith(u"countries.txt names no country "))
        return QStringLiteral("unused country file");
    return {};
}

// The kept findings of each kind in each file are the first of those the model calls for.
void expectTheFindingsCalledFor(const CheckResult& result, const model::ExpectedFindings& expected)
{
    static const QRegularExpression firstLine(QStringLiteral("the one at line ([0-9]+) comes"));
    const auto sightKind = [](const QString& kind) {
        return kind == u"sight file missing" || kind == u"unused sight file";
    };
    std::map<std::pair<QString, QString>, QStringList> kept;
    for (const Finding& f : result.findings.kept()) {
        const QString kind = kindOf(f);
        if (kind.isEmpty() || (sightKind(kind) && !expected.sightsKnown))
            continue;
        QString what = f.line ? model::PlaceText(f.line, f.column) : QString();
        if (kind == u"record twice") {
            const QRegularExpressionMatch m = firstLine.match(f.text);
            what +=
                QStringLiteral(" first ") + (m.hasMatch() ? m.captured(1) : QStringLiteral("?"));
        }
        kept[{kind, f.file}].append(what);
    }
    qint64 leftOut = 0;
    std::map<std::pair<QString, QString>, QStringList> keptOfExpected;
    for (const auto& [key, all] : expected.byKindAndFile) {
        if (sightKind(key.first) && !expected.sightsKnown)
            continue;
        keptOfExpected[key] =
            all.first(qMin(all.size(), qsizetype(FindingList::KeptPerKindAndFile)));
        leftOut += all.size() - keptOfExpected[key].size();
    }
    if (kept != keptOfExpected) {
        QString report = QStringLiteral("the findings differ from those the records call for:");
        const auto list = [&](const char* what,
                              const std::map<std::pair<QString, QString>, QStringList>& m) {
            report += QStringLiteral("\n %1:").arg(QLatin1String(what));
            for (const auto& [key, places] : m)
                report += QStringLiteral("\n  %1 in %2: %3")
                              .arg(key.first, key.second, places.join(QStringLiteral(", ")));
        };
        list("kept", kept);
        list("called for", keptOfExpected);
        Expect(false, qPrintable(report));
    }
    Expect(result.findings.leftOut() >= leftOut,
           "fewer findings left out than the records call for beyond the limit");
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // Qt warns of each name with a NUL the checker opens; the fuzzer's log is for faults.
    static const auto quiet =
        qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
    (void)quiet;
    const QByteArrayView input(data, qsizetype(size));
    const Header h(input);
    const QString folder = makeCatalogue(input, h);
    const bool strict = h.flags & Header::Strict;
    const CheckResult result = CheckCatalogue(folder, strict);
    const int status = ExitStatus(result);

    // What zrv-check prints: each finding kept, then the summary.
    static const QRegularExpression placeAndSeverity(
        QStringLiteral("^(?::([1-9][0-9]*)(?::([1-9][0-9]*))?)?: (error|warning|note): .+$"));
    static const QRegularExpression namedLine(QStringLiteral("\\bline ([0-9]+)\\b"));
    std::map<QString, model::TextFile> files;
    qint64 printed[3] = {};
    for (const Finding& finding : result.findings.kept()) {
        const QString line = FormatFinding(finding);
        Expect(!line.contains(u'\r') && !line.contains(u'\n'),
               qPrintable(QStringLiteral("a finding takes more than one line: ") + line));
        Expect(
            std::none_of(line.cbegin(), line.cend(), actedOn),
            qPrintable(QStringLiteral("a finding holds a character a terminal acts on: ") + line));
        const QString file = shownName(finding.file);
        Expect(line.startsWith(file), "a finding's line does not start with its file");
        const QRegularExpressionMatch m = placeAndSeverity.match(line.sliced(file.size()));
        Expect(m.hasMatch(),
               qPrintable(QStringLiteral("a finding's line has another form: ") + line));
        ExpectSame(m.captured(1).toLongLong(), finding.line, "the line printed");
        ExpectSame(m.captured(2).toLongLong(), finding.column, "the column printed");
        Expect(finding.line > 0 || finding.column == 0, "a column without a line");
        const int severity = m.captured(3) == u"error" ? 0 : m.captured(3) == u"warning" ? 1 : 2;
        ++printed[severity];

        const QString path = folder + u'/' + finding.file;
        if (!QFile::exists(path)) {
            Expect(finding.line == 0 && finding.text.contains(u"missing"),
                   qPrintable(QStringLiteral("a finding names a file that is not there: ") + line));
            continue;
        }
        const model::TextFile& f = model::ReadTextFile(files, path);
        expectPlaceInside(finding, f);
        // Names are quoted and come before a line the text names: only what follows the last
        // quote is the checker's own.
        const QString own = finding.text.sliced(finding.text.lastIndexOf(u'"') + 1);
        for (const QRegularExpressionMatch& named : namedLine.globalMatch(own)) {
            // The checker reads each file once, front to back: it can only point back.
            const qint64 n = named.captured(1).toLongLong();
            Expect(f.fieldLines.contains(n) && n <= finding.line,
                   qPrintable(QStringLiteral("a finding names a line that holds no field or "
                                             "comes after it: ") +
                              line));
        }
    }
    ExpectSame(status, printed[0] > 0 ? 1 : 0, "the exit status for the errors printed");
    if (strict)
        ExpectSame(printed[1], qint64(0), "the warnings printed when strict");

    static const QRegularExpression summaryForm(QStringLiteral(
        "^([0-9]+) countr(?:y|ies), ([0-9]+) fighters?, ([0-9]+) records?, ([0-9]+) sights?: "
        "([0-9]+) errors?, ([0-9]+) warnings?, ([0-9]+) notes?(?: \\(([0-9]+) not "
        "shown[^)]*\\))?$"));
    const QString summary = FormatSummary(result);
    const QRegularExpressionMatch s = summaryForm.match(summary);
    Expect(s.hasMatch(), qPrintable(QStringLiteral("the summary has another form: ") + summary));
    const auto n = [&](int i) { return s.captured(i).toLongLong(); };
    const CatalogueCounts expected = model::ExpectedCounts(folder, files);
    ExpectSame(
        QList<qint64>{n(1), n(2), n(3), n(4)},
        QList<qint64>{expected.countries, expected.fighters, expected.records, expected.sights},
        "the countries, fighters, records and sights of the summary");
    const qint64 leftOut = n(8);
    for (int severity = 0; severity < 3; ++severity)
        Expect(printed[severity] <= n(5 + severity) &&
                   (leftOut > 0 || printed[severity] == n(5 + severity)),
               "the summary counts other findings than those printed");
    ExpectSame(n(5) + n(6) + n(7), printed[0] + printed[1] + printed[2] + leftOut,
               "the findings of the summary, printed and left out");
    if (const auto expected = model::FindingsCalledFor(folder, files))
        expectTheFindingsCalledFor(result, *expected);
    return 0;
}
