// Reading speed of the catalogue readers beside a floor: the same bytes read with fread and
// their separators counted with memchr. Prints each reader's bytes per second, its ratio to
// the floor, and how its time grows from 1.5 MiB to 15 MiB (the largest the readers take is
// 16 MiB); the same for the catalogue checker, with the peak memory each needs, the checker's
// time on a pack of 5,000 sights whose files are all in another letter case against the same
// pack with exact names, and zrv-check's peak memory on a countries.txt past the size the
// readers take and on one just under it.
#include "ArchiveCheck.h"
#include "CatalogueCheck.h"
#include "CountryFile.h"
#include "CountryFileMaker.h"
#include "FieldReader.h"
#include "FileLookup.h"
#include "FileOpening.h"
#include "FolderLayout.h"
#include "NameList.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <zip.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <string>

namespace
{

// Ten times as much from the third to the fourth, the last under the readers' cap.
constexpr std::int64_t Sizes[] = {1 << 10, 1 << 20, 3 << 19, 15 << 20};
static_assert(Sizes[3] <= FieldReader::MaxFileSize);

QTemporaryDir& scratch()
{
    static QTemporaryDir dir;
    return dir;
}

// A country file of about the given size, made once.
QString countryFile(std::int64_t size)
{
    static std::map<std::int64_t, QString> made;
    if (auto found = made.find(size); found != made.end())
        return found->second;
    const QString path = scratch().filePath(QStringLiteral("country-%1.txt").arg(size));
    WriteCountryFile(path, size);
    made[size] = path;
    return path;
}

// A catalogue folder whose one country file is a country file of about the given size; with
// `repeated`, one record written again and again, each a finding of the checker.
QString catalogue(std::int64_t size, bool repeated)
{
    static std::map<std::pair<std::int64_t, bool>, QString> made;
    if (auto found = made.find({size, repeated}); found != made.end())
        return found->second;
    const QString folder =
        scratch().filePath(QStringLiteral("catalogue-%1-%2").arg(size).arg(repeated));
    auto write = [&](const QString& name, const QByteArray& content) {
        QFile file(folder + u'/' + name);
        if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size())
            qFatal("cannot write %s", qPrintable(file.fileName()));
    };
    const QByteArray picture = [] {
        QFile demo(QStringLiteral(ZRV_DEMO "/Nopic.bmp"));
        if (!demo.open(QIODevice::ReadOnly))
            qFatal("cannot read the demo's Nopic.bmp");
        return demo.readAll();
    }();
    if (!QDir().mkpath(folder + QStringLiteral("/Sights")))
        qFatal("cannot make %s", qPrintable(folder));
    write(QStringLiteral("countries.txt"), "Big\r\n");
    write(QStringLiteral("years.txt"), "1939\r\n1940\r\n1941\r\n1942\r\n1943\r\n1944\r\n1945\r\n");
    write(QStringLiteral("Nopic.bmp"), picture);
    for (const char* sight : {"Gyro Mk II, late", "Last Sight"}) {
        write(QStringLiteral("Sights/%1.bmp").arg(QLatin1String(sight)), picture);
        write(QStringLiteral("Sights/%1.spt").arg(QLatin1String(sight)), "SPT");
    }
    if (!repeated) {
        WriteCountryFile(folder + QStringLiteral("/Big.txt"), size);
    } else {
        QFile file(folder + QStringLiteral("/Big.txt"));
        const QByteArray record = "Spitfire Mk I,1940,\"Gyro Mk II, late\"\r\n";
        const QByteArray chunk = record.repeated(64 * 1024 / record.size());
        if (!file.open(QIODevice::WriteOnly))
            qFatal("cannot write %s", qPrintable(file.fileName()));
        for (std::int64_t written = 0; written + chunk.size() <= size; written += chunk.size())
            if (file.write(chunk) != chunk.size())
                qFatal("cannot write %s", qPrintable(file.fileName()));
    }
    made[{size, repeated}] = folder;
    return folder;
}

std::int64_t fileSize(const QString& path)
{
    return QFileInfo(path).size();
}

void Floor(benchmark::State& state)
{
    const QString path = countryFile(state.range(0));
    std::vector<char> buffer(64 * 1024);
    for (auto _ : state) {
        std::FILE* file = std::fopen(QFile::encodeName(path).constData(), "rb");
        std::size_t separators = 0;
        for (std::size_t n; (n = std::fread(buffer.data(), 1, buffer.size(), file)) > 0;)
            for (const char separator : {',', '\n'})
                for (const char* p = buffer.data(); (p = static_cast<const char*>(std::memchr(
                                                         p, separator, buffer.data() + n - p)));
                     ++p)
                    ++separators;
        std::fclose(file);
        benchmark::DoNotOptimize(separators);
    }
    state.SetBytesProcessed(state.iterations() * fileSize(path));
}

void FieldByField(benchmark::State& state)
{
    const QString path = countryFile(state.range(0));
    for (auto _ : state) {
        FieldReader reader(FileToRead::givenPath(path), FileRole::CountryFile);
        qsizetype characters = 0;
        while (!reader.AtEnd())
            characters += reader.ReadField().size();
        benchmark::DoNotOptimize(characters);
    }
    state.SetBytesProcessed(state.iterations() * fileSize(path));
}

void NameListRead(benchmark::State& state)
{
    const QString path = countryFile(state.range(0));
    for (auto _ : state)
        benchmark::DoNotOptimize(ReadNameList(FileToRead::givenPath(path)));
    state.SetBytesProcessed(state.iterations() * fileSize(path));
}

void FighterListRead(benchmark::State& state)
{
    const QString path = countryFile(state.range(0));
    for (auto _ : state)
        benchmark::DoNotOptimize(ReadFighterList(FileToRead::givenPath(path)));
    state.SetBytesProcessed(state.iterations() * fileSize(path));
}

void SightOnLastRecord(benchmark::State& state)
{
    const QString path = countryFile(state.range(0));
    for (auto _ : state) {
        const auto sight = FindSight(FileToRead::givenPath(path), QStringLiteral("Last Fighter"),
                                     QStringLiteral("1945"));
        if (!sight)
            state.SkipWithError("no match on the last record");
        benchmark::DoNotOptimize(sight);
    }
    state.SetBytesProcessed(state.iterations() * fileSize(path));
}

void checkCatalogue(benchmark::State& state, bool repeated)
{
    const QString folder = catalogue(state.range(0), repeated);
    for (auto _ : state) {
        const CheckResult result = CheckCatalogue(folder);
        if (result.findings.count(Severity::Error) > 0 ||
            (result.findings.count(Severity::Warning) > 0) != repeated)
            state.SkipWithError(qPrintable(FormatSummary(result)));
        benchmark::DoNotOptimize(result);
    }
    state.SetBytesProcessed(state.iterations() * fileSize(folder + QStringLiteral("/Big.txt")));
}

// Checking a catalogue whose records are all told apart: the checker keeps each fighter and
// year it has seen, to find a second record for them.
void Check(benchmark::State& state)
{
    checkCatalogue(state, false);
}

// Checking one record repeated: every record after the first is a finding, counted, not kept.
void CheckRepeated(benchmark::State& state)
{
    checkCatalogue(state, true);
}

void CheckDemo(benchmark::State& state)
{
    for (auto _ : state) {
        const CheckResult result = CheckCatalogue(QStringLiteral(ZRV_DEMO));
        if (result.findings.count(Severity::Error) > 0)
            state.SkipWithError("the demo has errors");
        benchmark::DoNotOptimize(result);
    }
}

constexpr int PackSights = 5000;

// A pack of 5,000 sights, one record each, with their files and previews named as the records
// name them, or with `otherCase` in capitals, so that the checker finds every one only by
// ignoring letter case: a look into the listing of a folder it lists once a run, where it
// once listed the folder again for each.
QString sightPack(bool otherCase)
{
    static std::map<bool, QString> made;
    if (auto found = made.find(otherCase); found != made.end())
        return found->second;
    const QString folder =
        scratch().filePath(otherCase ? QStringLiteral("pack-other-case") : QStringLiteral("pack"));
    if (!QDir().mkpath(folder + QStringLiteral("/Sights")))
        qFatal("cannot make %s", qPrintable(folder));
    const auto write = [&](const QString& name, const QByteArray& content) {
        QFile file(folder + u'/' + name);
        if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size() ||
            !file.flush())
            qFatal("cannot write %s", qPrintable(file.fileName()));
    };
    // A readable 1 x 1 Windows bitmap, so that reading the pictures costs both packs little.
    const QByteArray bitmap("BM\x3A\0\0\0\0\0\0\0\x36\0\0\0"
                            "\x28\0\0\0\x01\0\0\0\x01\0\0\0\x01\0\x18\0\0\0\0\0\x04\0\0\0"
                            "\x13\x0B\0\0\x13\x0B\0\0\0\0\0\0\0\0\0\0"
                            "\0\0\xFF\0",
                            58);
    write(QStringLiteral("countries.txt"), "Big\r\n");
    write(QStringLiteral("years.txt"), "1940\r\n");
    write(QStringLiteral("Nopic.bmp"), bitmap);
    QByteArray records;
    for (int i = 0; i < PackSights; ++i) {
        const QString sight = QStringLiteral("Sight %1").arg(i);
        records += "Fighter " + QByteArray::number(i) + ",1940," + sight.toUtf8() + "\r\n";
        const QString file = QStringLiteral("Sights/") + (otherCase ? sight.toUpper() : sight);
        write(file + QStringLiteral(".spt"), "SPT");
        write(file + QStringLiteral(".bmp"), bitmap);
    }
    write(QStringLiteral("Big.txt"), records);
    made[otherCase] = folder;
    return folder;
}

// The checker on the pack: no error, no warning, and with `otherCase` a note for each file
// found only by ignoring letter case.
void checkPack(benchmark::State& state, bool otherCase)
{
    const QString folder = sightPack(otherCase);
    for (auto _ : state) {
        const CheckResult result = CheckCatalogue(folder);
        if (result.findings.count(Severity::Error) > 0 ||
            result.findings.count(Severity::Warning) > 0 ||
            result.findings.count(Severity::Note) != (otherCase ? 2 * PackSights : 0))
            state.SkipWithError(qPrintable(FormatSummary(result)));
        benchmark::DoNotOptimize(result);
    }
}

void CheckPackExact(benchmark::State& state)
{
    checkPack(state, false);
}

void CheckPackOtherCase(benchmark::State& state)
{
    checkPack(state, true);
}

// A zip archive of `entries` (name, bytes), deflated, written with libzip in the scratch folder.
QString zipOf(const QString& name, const QList<std::pair<QByteArray, QByteArray>>& entries)
{
    const QString path = scratch().filePath(name);
    int error = 0;
    zip_t* zip = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (!zip)
        qFatal("cannot make %s", qPrintable(path));
    for (const auto& [entry, bytes] : entries) {
        zip_source_t* source =
            zip_source_buffer(zip, bytes.constData(), zip_uint64_t(bytes.size()), 0);
        if (!source || zip_file_add(zip, entry.constData(), source, 0) < 0)
            qFatal("cannot add %s", entry.constData());
    }
    if (zip_close(zip) != 0)
        qFatal("cannot write %s", qPrintable(path));
    return path;
}

// The pack of `sights` sights as a zip, its catalogue in the folder "ZRV".
QString zippedPack(int sights)
{
    static std::map<int, QString> made;
    if (auto found = made.find(sights); found != made.end())
        return found->second;
    const QByteArray bitmap("BM\x3A\0\0\0\0\0\0\0\x36\0\0\0"
                            "\x28\0\0\0\x01\0\0\0\x01\0\0\0\x01\0\x18\0\0\0\0\0\x04\0\0\0"
                            "\x13\x0B\0\0\x13\x0B\0\0\0\0\0\0\0\0\0\0"
                            "\0\0\xFF\0",
                            58);
    QList<std::pair<QByteArray, QByteArray>> entries = {
        {"ZRV/countries.txt", "Big\r\n"}, {"ZRV/years.txt", "1940\r\n"}, {"ZRV/Nopic.bmp", bitmap}};
    QByteArray records;
    for (int i = 0; i < sights; ++i) {
        const QByteArray sight = "Sight " + QByteArray::number(i);
        records += "Fighter " + QByteArray::number(i) + ",1940," + sight + "\r\n";
        entries.append({"ZRV/Sights/" + sight + ".spt", "SPT"});
        entries.append({"ZRV/Sights/" + sight + ".bmp", bitmap});
    }
    entries.append({"ZRV/Big.txt", records});
    return made[sights] = zipOf(QStringLiteral("pack-%1.zip").arg(sights), entries);
}

// An archive of `bombs` entries of 32 MiB of zeros each beside a small catalogue: each is read
// only up to the 16 MiB bound.
QString zippedZeros(int bombs)
{
    static std::map<int, QString> made;
    if (auto found = made.find(bombs); found != made.end())
        return found->second;
    static const QByteArray zeros(32 << 20, '\0');
    QList<std::pair<QByteArray, QByteArray>> entries = {{"ZRV/countries.txt", "RAF\r\n"},
                                                        {"ZRV/years.txt", "1940\r\n"},
                                                        {"ZRV/RAF.txt", "Spitfire,1940,Revi\r\n"},
                                                        {"ZRV/Sights/Revi.spt", "SPT"}};
    for (int i = 0; i < bombs; ++i)
        entries.append({"ZRV/Zeros " + QByteArray::number(i) + ".bin", zeros});
    return made[bombs] = zipOf(QStringLiteral("zeros-%1.zip").arg(bombs), entries);
}

void checkZip(benchmark::State& state, const QString& path, bool errors)
{
    for (auto _ : state) {
        auto file = std::make_unique<QFile>(path);
        if (!file->open(QIODevice::ReadOnly))
            state.SkipWithError("cannot open the archive");
        QString reason;
        const std::optional<CheckResult> result =
            CheckArchive(std::move(file), QStringLiteral("p.zip"), false, reason);
        if (!result || (result->findings.count(Severity::Error) > 0) != errors)
            state.SkipWithError(result ? qPrintable(FormatSummary(*result)) : qPrintable(reason));
        benchmark::DoNotOptimize(result);
    }
    state.SetBytesProcessed(state.iterations() * fileSize(path));
}

// Checking a pack in its zip: its time grows with the archive's size, as the folder's does.
void CheckZippedPack(benchmark::State& state)
{
    checkZip(state, zippedPack(int(state.range(0))), false);
}

// Entries of zeros, each read only up to the bound: time in step with their count, memory that
// of one entry.
void CheckZippedZeros(benchmark::State& state)
{
    checkZip(state, zippedZeros(int(state.range(0))), true);
}

// One pick of the window, year to Load Gunsight, less the picture's decoding and the copy:
// the country file searched, then the preview and the sight file opened and their first bytes
// read, as their readers do, and the gunsight file looked at. The files are found as the window
// finds them and handed to the readers found, or opened by the names as written: where every
// name is exact, finding a file is the one look its reader needs before the open, and no
// folder is listed. `otherCase`: the country file and the sight's files are named in another
// letter case, so that their folders are listed.
void pick(benchmark::State& state, bool found, bool otherCase)
{
    static QTemporaryDir folder;
    const QString tool = folder.filePath(QStringLiteral("tool"));
    if (!QFileInfo::exists(tool)) {
        QDir().mkpath(tool + QStringLiteral("/Sights"));
        const auto write = [&](const QString& name, const QByteArray& content) {
            QFile file(tool + u'/' + name);
            if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size())
                qFatal("cannot write %s", qPrintable(file.fileName()));
        };
        QByteArray records;
        for (int i = 0; i < 200; ++i) // about the size of a real country's file
            records += "Fighter " + QByteArray::number(i) + ",1940,Sight " + QByteArray::number(i) +
                       "\r\n";
        write(QStringLiteral("RAF.txt"), records);
        for (int i = 0; i < 400; ++i) // a Sights folder as full as a large pack's
            for (const char* extension : {".spt", ".bmp"})
                write(QStringLiteral("Sights/Sight %1%2").arg(i).arg(QLatin1String(extension)),
                      "SPT");
        write(QStringLiteral("../gunsight.spt"), "old");
    }
    const FolderLayout folders = OpenFolders(tool);
    const QString country = otherCase ? QStringLiteral("raf") : QStringLiteral("RAF");
    const QString fighter = QStringLiteral("Fighter 199");
    const auto readStart = [&](QFile& file) {
        char start[16];
        if (file.read(start, sizeof start) <= 0)
            state.SkipWithError("a file of the pick cannot be read");
    };
    const auto open = [&](const QString& path) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            state.SkipWithError("a file of the pick cannot be opened");
        readStart(file);
    };
    const auto openFound = [&](const FoundFile& found, FileRole role) {
        RegularFile file;
        OpenForReading(file, found, role);
        readStart(file);
    };
    for (auto _ : state) {
        if (!found) {
            const std::optional<QString> sight =
                FindSight(FileToRead::givenPath(
                              folders.catalogueFile(country + CatalogueName::CountryExtension)),
                          fighter, QStringLiteral("1940"));
            open(folders.sightFile(*sight, CatalogueName::PictureExtension));
            open(folders.sightFile(*sight, CatalogueName::SightExtension));
            benchmark::DoNotOptimize(QFileInfo::exists(folders.gunsightTarget()));
            continue;
        }
        const std::optional<QString> sight = FindSight(
            FindCatalogueFile(folders, country + QStringLiteral(".txt"), FileRole::CountryFile),
            fighter, QStringLiteral("1940"));
        const QString name = otherCase ? sight->toLower() : *sight;
        openFound(FindSightFile(folders, name, QStringLiteral(".bmp"), FileRole::Preview),
                  FileRole::Preview);
        openFound(FindSightFile(folders, name, QStringLiteral(".spt"), FileRole::Sight),
                  FileRole::Sight);
        benchmark::DoNotOptimize(FindGunsightTarget(folders));
    }
}

void PickByNamesAsWritten(benchmark::State& state)
{
    pick(state, false, false);
}

void PickFoundAsWindowsFinds(benchmark::State& state)
{
    pick(state, true, false);
}

void PickFoundInOtherCase(benchmark::State& state)
{
    pick(state, true, true);
}

void sizes(benchmark::internal::Benchmark* b)
{
    for (std::int64_t size : Sizes)
        b->Arg(size);
    b->Unit(benchmark::kMillisecond)->MinTime(0.3)->Repetitions(5)->ReportAggregatesOnly(true);
}

BENCHMARK(Floor)->Apply(sizes);
BENCHMARK(FieldByField)->Apply(sizes);
BENCHMARK(NameListRead)->Apply(sizes);
BENCHMARK(FighterListRead)->Apply(sizes);
BENCHMARK(SightOnLastRecord)->Apply(sizes);
BENCHMARK(Check)->Apply(sizes);
BENCHMARK(CheckRepeated)->Arg(Sizes[3])->Unit(benchmark::kMillisecond)->Repetitions(3);
BENCHMARK(CheckDemo)->Unit(benchmark::kMillisecond);
BENCHMARK(CheckPackExact)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);
BENCHMARK(CheckPackOtherCase)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);
BENCHMARK(CheckZippedPack)
    ->Arg(1000)
    ->Arg(4000)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true);
BENCHMARK(CheckZippedZeros)
    ->Arg(2)
    ->Arg(8)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true);
BENCHMARK(PickByNamesAsWritten)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);
BENCHMARK(PickFoundAsWindowsFinds)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);
BENCHMARK(PickFoundInOtherCase)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

// Keeps each run's speed and time beside printing it, for the summary.
class SummaryReporter : public benchmark::ConsoleReporter
{
public:
    struct Figure {
        double bytesPerSecond;
        double seconds;
    };
    std::map<std::string, std::map<std::int64_t, Figure>> figures;
    std::map<std::string, double> packSeconds; // the median time of each check of a pack

    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (run.run_name.function_name.rfind("CheckPack", 0) == 0 &&
                run.run_type == Run::RT_Aggregate && run.aggregate_name == "median")
                packSeconds[run.run_name.function_name] = run.GetAdjustedRealTime() / 1000.0;
            // The median of the repetitions speaks for each; a single run where there are none.
            if ((run.run_type == Run::RT_Aggregate && run.aggregate_name != "median") ||
                run.run_name.args.empty())
                continue;
            const std::string name = run.run_name.function_name;
            const std::int64_t size = std::stoll(run.run_name.args);
            figures[name][size] = {run.counters.at("bytes_per_second"),
                                   run.GetAdjustedRealTime() / 1000.0};
        }
    }
};

long peakResidentKilobytes()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// The reader streams: reading every field of 15 MiB must not need more memory than 1 MiB does.
// Measured before the benchmarks, which keep whole lists and so raise the peak.
void printStreamingMemory()
{
    for (std::int64_t size : {Sizes[1], Sizes[3]}) {
        const QString path = countryFile(size);
        FieldReader reader(FileToRead::givenPath(path), FileRole::CountryFile);
        while (!reader.AtEnd())
            benchmark::DoNotOptimize(reader.ReadField());
        std::printf("peak resident memory after reading %6lld KiB field by field: %ld kB\n",
                    static_cast<long long>(size >> 10), peakResidentKilobytes());
    }
}

// The checker keeps what its findings need: with one record repeated, no more than reading
// takes; with every record told apart, every fighter and year it has seen.
void printCheckingMemory()
{
    for (const bool repeated : {true, false}) {
        const CheckResult result = CheckCatalogue(catalogue(Sizes[3], repeated));
        benchmark::DoNotOptimize(result);
        std::printf("peak resident memory after checking 15 MiB of %s: %ld kB\n",
                    repeated ? "one record repeated" : "records all told apart",
                    peakResidentKilobytes());
    }
}

// A catalogue whose countries.txt is about `size` bytes of countries each named apart, as in
// "Country 123456", none with a file: the most a list keeps, one name for each line.
QString catalogueOfCountries(std::int64_t size)
{
    const QString folder = scratch().filePath(QStringLiteral("countries-%1").arg(size));
    QFile file(folder + QStringLiteral("/countries.txt"));
    QFile years(folder + QStringLiteral("/years.txt"));
    if (!QDir().mkpath(folder) || !file.open(QIODevice::WriteOnly) ||
        !years.open(QIODevice::WriteOnly) || years.write("1940\r\n") != 6 || !years.flush())
        qFatal("cannot write %s", qPrintable(folder));
    // Written a little at a time, so that this process stays small for the child it starts.
    char line[32];
    for (qint64 i = 0, written = 0;; ++i) {
        const int n = std::snprintf(line, sizeof line, "Country %lld\r\n", i);
        if (written + n > size)
            break;
        if (file.write(line, n) != n)
            qFatal("cannot write %s", qPrintable(file.fileName()));
        written += n;
    }
    if (!file.flush())
        qFatal("cannot write %s", qPrintable(file.fileName()));
    return folder;
}

// zrv-check's own peak resident memory on a countries.txt of 24 MiB, which it refuses by its
// size, and on one just under the size the readers take, which it reads whole: at most 256 MB.
void printCheckerMemoryOnLargeLists()
{
    for (const std::int64_t size :
         {std::int64_t(24) << 20, std::int64_t(FieldReader::MaxFileSize)}) {
        const QByteArray folder = QFile::encodeName(catalogueOfCountries(size));
        char* const arguments[] = {const_cast<char*>(ZRV_CHECK), const_cast<char*>(folder.data()),
                                   nullptr};
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        pid_t child = 0;
        if (posix_spawn(&child, ZRV_CHECK, &actions, nullptr, arguments, environ) != 0)
            qFatal("cannot start %s", ZRV_CHECK);
        posix_spawn_file_actions_destroy(&actions);
        int status = 0;
        rusage usage{};
        if (wait4(child, &status, 0, &usage) != child || !WIFEXITED(status))
            qFatal("%s did not end by itself", ZRV_CHECK);
        std::printf("zrv-check on a countries.txt of %lld KiB (%s): exit status %d, peak resident "
                    "memory %ld kB (%s 256 MB)\n",
                    static_cast<long long>(size >> 10),
                    size > FieldReader::MaxFileSize ? "refused by its size" : "read whole",
                    WEXITSTATUS(status), usage.ru_maxrss,
                    std::int64_t(usage.ru_maxrss) * 1024 <= 256000000 ? "at most" : "MORE THAN");
    }
}

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    // First, while this process is small: a child counts what it shared before its exec.
    printCheckerMemoryOnLargeLists();
    printStreamingMemory();
    printCheckingMemory();
    SummaryReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);

    const auto& floor = reporter.figures["Floor"];
    std::printf("\n%-20s %10s %14s %14s %18s\n", "reader", "size", "MB/s", "of the floor",
                "time 1.5->15 MiB");
    for (const auto& [name, bySize] : reporter.figures) {
        for (const auto& [size, figure] : bySize) {
            const double share =
                floor.count(size) ? figure.bytesPerSecond / floor.at(size).bytesPerSecond : 0;
            std::string growth;
            if (size == Sizes[3] && bySize.count(Sizes[2]))
                growth = std::to_string(figure.seconds / bySize.at(Sizes[2]).seconds).substr(0, 5) +
                         " x";
            std::printf("%-20s %8lld K %14.0f %13.2f %18s\n", name.c_str(),
                        static_cast<long long>(size >> 10), figure.bytesPerSecond / 1e6, share,
                        growth.c_str());
        }
    }
    const auto& packs = reporter.packSeconds;
    if (packs.count("CheckPackExact") && packs.count("CheckPackOtherCase"))
        std::printf("\nzrv-check on %d sights: %.3f s with exact names, %.3f s with every file in "
                    "another letter case: %.2f times (at most 1.5)\n",
                    PackSights, packs.at("CheckPackExact"), packs.at("CheckPackOtherCase"),
                    packs.at("CheckPackOtherCase") / packs.at("CheckPackExact"));
    benchmark::Shutdown();
    return 0;
}
