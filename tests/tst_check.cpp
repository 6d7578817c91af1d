#include "AwkwardNames.h"
#include "BrokenCatalogues.h"
#include "CatalogueCheck.h"
#include "DialogRecorder.h"
#include "FaultSetup.h"
#include "FieldReader.h"
#include "FileFailure.h"
#include "FormProbe.h"
#include "PictureSamples.h"
#include "PreviewPicture.h"
#include "SampleCatalogue.h"

#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <csignal>

#include <sys/resource.h>

// The catalogue checker: what it finds in catalogues broken in one way each, that it finds an
// error wherever the window shows a message or a fatal report, and the program's exit status.
class TestCheck : public QObject
{
    Q_OBJECT
private slots:
    void demoChecksClean();
    void findings_data();
    void findings();
    void errorWhereTheWindowFails_data();
    void errorWhereTheWindowFails();
    void nothingBeyondAListThatEndsTheStart_data();
    void nothingBeyondAListThatEndsTheStart();
    void findsFilesAsTheWindowDoes_data();
    void findsFilesAsTheWindowDoes();
    void errorOnlyWhereAPlayerCanMeetIt_data();
    void errorOnlyWhereAPlayerCanMeetIt();
    void picturesAsTheWindowReadsThem_data();
    void picturesAsTheWindowReadsThem();
    void repeatedFindingsAreCountedNotKept();
    void windowsForbiddenCharactersWarned_data();
    void windowsForbiddenCharactersWarned();
    void windowsDeviceNamesWarned_data();
    void windowsDeviceNamesWarned();
    void findingsKeptPerKindAndFile_data();
    void findingsKeptPerKindAndFile();
    void recordsTwiceWhateverTheYearsOfAFighter();
    void countsASplitFighterOnce();
    void exitStatus_data();
    void exitStatus();
    void findingFormsAsHelpSays_data();
    void findingFormsAsHelpSays();
    void namesPrintedEscaped_data();
    void namesPrintedEscaped();
    void namesPrintedAsWritten_data();
    void namesPrintedAsWritten();
    void findingsThatCannotBePrintedWholeFail_data();
    void findingsThatCannotBePrintedWholeFail();
    void eachFolderListedOnceARun();
    void linksJudgedAsTheWindowJudgesThem_data();
    void linksJudgedAsTheWindowJudgesThem();
    void memoryThatRunsOutIsReported_data();
    void memoryThatRunsOutIsReported();
};

using Broken::Files;
Q_DECLARE_METATYPE(Files)
Q_DECLARE_METATYPE(PictureState)

namespace
{

// A catalogue that checks clean, for the rows to break: one country, one fighter in two
// years, one sight with both its files.
void FillClean(const TestCatalogue& c)
{
    c.write(QStringLiteral("countries.txt"), "RAF\r\n");
    c.write(QStringLiteral("years.txt"), "1940\r\n1941\r\n");
    c.write(QStringLiteral("RAF.txt"), "Spitfire,1940,GM2\r\nSpitfire,1941,GM2\r\n");
    c.writePicture(QStringLiteral("Nopic.bmp"), Sample::NopicColour);
    c.writePicture(QStringLiteral("Sights/GM2.bmp"), Sample::Gm2Colour);
    c.write(QStringLiteral("Sights/GM2.spt"), "SPT GM2");
}

QByteArray SampleNamed(const char* name)
{
    for (const PictureSample& sample : PictureSamples())
        if (qstrcmp(sample.name, name) == 0)
            return sample.content;
    qFatal("no picture sample %s", name);
}

// Each finding as "error RAF.txt:2", the form the table below gives them in.
QStringList Brief(const FindingList& findings)
{
    QStringList brief;
    for (const Finding& f : findings.kept())
        brief << SeverityName(f.severity) + u' ' + f.file +
                     (f.line > 0 ? u':' + QString::number(f.line) : QString());
    return brief;
}

QString Everything(const FindingList& findings)
{
    QStringList lines;
    for (const Finding& f : findings.kept())
        lines << FormatFinding(f);
    return lines.join(u'\n');
}

// One road through the window: country, fighter, maybe another country, year, then "Load
// Gunsight" if it shows. Each list is picked only while it is on screen, and every message
// is answered Cancel, which keeps the country list. The fatal report, or "" when none.
QString FatalReportOnRoad(const QStringList& road)
{
    DialogRecorder dialogs(QList<QMessageBox::StandardButton>(8, QMessageBox::Cancel));
    auto* form = new Form1;
    form->Form_Load();
    const auto pick = [&](const char* frame, const char* list, const QString& entry) {
        if (dialogs.fatalExits() > 0 || !ControlOf(form, frame)->isVisible())
            return false;
        Pick(form, list, entry);
        return true;
    };
    const bool walked = pick("Frame1", "Combo1", road.first()) &&
                        pick("Frame2", "Combo2", road.at(1)) &&
                        (road.size() < 4 || pick("Frame1", "Combo1", road.at(2))) &&
                        pick("Frame3", "Combo3", road.last());
    if (walked && dialogs.fatalExits() == 0 && ControlOf(form, "Command1")->isVisible())
        QTest::mouseClick(ControlOf<QPushButton>(form, "Command1"), Qt::LeftButton);
    DeleteAllForms();
    return dialogs.fatalExits() > 0 ? dialogs.texts().last() : QString();
}

// Every road the window allows, a fighter picked in one country looked up in each; the
// first that ends in a fatal report, or none.
QStringList RoadToAFatalReport()
{
    auto* form = new Form1;
    form->Form_Load();
    const QStringList countries = EntriesOf(form, "Combo1");
    const QStringList years = EntriesOf(form, "Combo3");
    DeleteAllForms();
    for (const QString& country : countries) {
        QStringList fighters;
        {
            DialogRecorder dialogs(QList<QMessageBox::StandardButton>(8, QMessageBox::Cancel));
            auto* form = new Form1;
            form->Form_Load();
            Pick(form, "Combo1", country);
            if (ControlOf(form, "Frame2")->isVisible())
                fighters = EntriesOf(form, "Combo2");
            DeleteAllForms();
        }
        fighters.removeDuplicates();
        for (const QString& fighter : std::as_const(fighters))
            for (const QString& lookedUpIn : countries)
                for (const QString& year : years) {
                    const QStringList road = lookedUpIn == country
                                                 ? QStringList{country, fighter, year}
                                                 : QStringList{country, fighter, lookedUpIn, year};
                    if (!FatalReportOnRoad(road).isEmpty())
                        return road;
                }
    }
    return {};
}

} // namespace

void TestCheck::demoChecksClean()
{
    const CheckResult result = CheckCatalogue(QStringLiteral(ZRV_DEMO));
    // The demo leaves one sight without a preview on purpose, to show the placeholder.
    QCOMPARE(Brief(result.findings), QStringList{"warning Armée de l'Air.txt:1"});
    QVERIFY(result.findings.kept().first().text.contains(u"OPL RX 39.bmp"));
    QCOMPARE(result.counts.countries, 4);
    QCOMPARE(result.counts.records, 49);
}

void TestCheck::findings_data()
{
    QTest::addColumn<Files>("files");       // laid over the clean catalogue
    QTest::addColumn<QStringList>("found"); // every finding, as "kind file:line"
    QTest::addColumn<QString>("mentioned"); // a text some finding holds, or empty

    const QByteArray null;
    auto row = [](const char* name, const Files& files, const QStringList& found,
                  const QString& mentioned = {}) {
        QTest::newRow(name) << files << found << mentioned;
    };
    const QByteArray badPicture = "BM but no bitmap";

    row("clean", {}, {});
    row("trailing blank lines are no blank lines between records",
        {{"RAF.txt", "Spitfire,1940,GM2\r\n\r\n  \r\n"}}, {});

    // Errors: what a player would meet as a message or a fatal report.
    row("no countries.txt", {{"countries.txt", null}},
        {"error countries.txt", "note countries.txt"});
    row("no years.txt", {{"years.txt", null}}, {"error years.txt", "note years.txt"});
    row("countries.txt with an open quote", {{"countries.txt", "RAF\r\n\"VVS\r\n"}},
        {"error countries.txt:2", "note countries.txt"});
    row("country without its file", {{"countries.txt", "RAF\r\nVVS\r\n"}},
        {"error countries.txt:2"}, "\"VVS.txt\"");
    row("country file in another letter case",
        {{"countries.txt", "RAF\r\nvvs\r\n"}, {"VVS.txt", "Yak-1,1941,GM2\r\n"}},
        {"note countries.txt:2"}, "found as \"VVS.txt\"");
    row("findings in a country file found in another letter case name the file",
        {{"countries.txt", "RAF\r\nvvs\r\n"}, {"VVS.txt", "Yak-1,1941\r\n"}},
        {"note countries.txt:2", "error VVS.txt:1"});
    row("record cut short", {{"RAF.txt", "Spitfire,1940,GM2\r\nHurricane,1940\r\n"}},
        {"error RAF.txt:2"}, "Country file may be corrupted!");
    row("open quote in a country file",
        {{"RAF.txt", "Spitfire,1940,GM2\r\nSpitfire,\"1941,GM2\r\n"}}, {"error RAF.txt:2"},
        "no closing quote");
    row("sight without its .spt",
        {{"RAF.txt", "Spitfire,1940,GM2\r\nSpitfire,1941,K-14\r\n"},
         {"Sights/K-14.bmp", SavedPicture("BMP")}},
        {"error RAF.txt:2"}, "\"Sights/K-14.spt\"");
    row("sight in another letter case", {{"RAF.txt", "Spitfire,1940,GM2\r\nSpitfire,1941,gm2\r\n"}},
        {"note RAF.txt:2", "note RAF.txt:2"}, "found as \"Sights/GM2.spt\"");
    // A link to nothing is missing, and said to be one.
    const QString linkToNothing = QStringLiteral("\"GM2.spt\" is a link to nothing");
    row("sight file a link to nothing", {{"Sights/GM2.spt", Broken::LinkTo("nowhere.spt")}},
        {"error RAF.txt:1"},
        QStringLiteral("sight \"GM2\" has no file \"Sights/GM2.spt\" (%1): ").arg(linkToNothing));
    row("sight file a link to nothing beside one in another letter case",
        {{"Sights/GM2.spt", Broken::LinkTo("nowhere.spt")}, {"Sights/gm2.spt", "SPT"}},
        {"error RAF.txt:1", "note Sights/gm2.spt"},
        QStringLiteral("sight \"GM2\" has no file \"Sights/GM2.spt\" (%1): ").arg(linkToNothing));
    row("preview a link to nothing", {{"Sights/GM2.bmp", Broken::LinkTo("nowhere.bmp")}},
        {"warning RAF.txt:1"},
        "sight \"GM2\" has no preview \"Sights/GM2.bmp\" (\"GM2.bmp\" is a link to nothing): ");
    row("Nopic.bmp a link to nothing", {{"Nopic.bmp", Broken::LinkTo("nowhere.bmp")}},
        {"warning Nopic.bmp"}, "the file is missing (\"Nopic.bmp\" is a link to nothing): ");
    row("countries.txt a link to nothing", {{"countries.txt", Broken::LinkTo("nowhere.txt")}},
        {"error countries.txt", "note countries.txt"},
        "the file is missing (\"countries.txt\" is a link to nothing): ");
    // Found by fuzzing: the first record's empty sight was taken for the sight before it.
    row("first record with an empty sight",
        {{"RAF.txt", "Spitfire,1940,\r\nSpitfire,1941,GM2\r\n"}},
        {"error RAF.txt:1", "warning RAF.txt:1"}, "\"Sights/.spt\"");
    row("no Nopic.bmp while the empty sight has no preview",
        {{"RAF.txt", "Spitfire,1940,\r\nSpitfire,1941,GM2\r\n"}, {"Nopic.bmp", null}},
        {"error RAF.txt:1", "warning RAF.txt:1", "error Nopic.bmp"}, "choosing sight \"\"");
    row("no Nopic.bmp while a preview is missing",
        {{"RAF.txt", "Spitfire,1940,GM2\r\nSpitfire,1941,K-14\r\n"},
         {"Sights/K-14.spt", "SPT"},
         {"Nopic.bmp", null}},
        {"warning RAF.txt:2", "error Nopic.bmp"});
    row("Nopic.bmp no picture while a preview is none",
        {{"Sights/GM2.bmp", badPicture}, {"Nopic.bmp", badPicture}},
        {"warning RAF.txt:1", "error Nopic.bmp"});

    // Warnings: it works, but not as the author most likely meant.
    row("no Nopic.bmp while every preview shows", {{"Nopic.bmp", null}}, {"warning Nopic.bmp"});
    row("preview missing", {{"Sights/GM2.bmp", null}}, {"warning RAF.txt:1"});
    row("preview no picture", {{"Sights/GM2.bmp", badPicture}}, {"warning RAF.txt:1"});
    row("fighter split by another's",
        {{"RAF.txt", "Spitfire,1940,GM2\r\nHurricane,1940,GM2\r\nSpitfire,1941,GM2\r\n"}},
        {"warning RAF.txt:3"}, "line 1");
    row("second record for a fighter and year",
        {{"RAF.txt", "Spitfire,1940,GM2\r\nSpitfire,1941,GM2\r\nSpitfire,1940,GM2\r\n"}},
        {"warning RAF.txt:3"}, "line 1");
    QByteArray manyYears, manyRecords;
    for (int year = 1900; year <= 1950; ++year) {
        manyYears += QByteArray::number(year) + "\r\n";
        manyRecords += "Spitfire," + QByteArray::number(year) + ",GM2\r\n";
    }
    row("second record after many years",
        {{"years.txt", manyYears}, {"RAF.txt", manyRecords + "Spitfire,1901,GM2\r\n"}},
        {"warning RAF.txt:52"}, "line 2");
    row("year not in years.txt", {{"RAF.txt", "Spitfire,1940,GM2\r\nSpitfire,1942,GM2\r\n"}},
        {"warning RAF.txt:2"});
    row("first record without a fighter", {{"RAF.txt", ",1940,GM2\r\nSpitfire,1941,GM2\r\n"}},
        {"warning RAF.txt:1"});
    row("country name with a character Windows refuses",
        {{"countries.txt", "RAF\r\nVVS?\r\n"}, {"VVS?.txt", "Yak-1,1941,GM2\r\n"}},
        {"warning countries.txt:2"}, "'?'");
    row("sight in a subfolder",
        {{"RAF.txt", "Spitfire,1940,GM2\r\nSpitfire,1941,old/GM2\r\n"},
         {"Sights/old/GM2.spt", "SPT"},
         {"Sights/old/GM2.bmp", SavedPicture("BMP")}},
        {});
    // Found by fuzzing: printed as they are, its line ends broke the finding into three lines.
    row("sight name with line ends, printed on one line",
        {{"RAF.txt", "Spitfire,1940,GM2\r\nSpitfire,1941,\"K\r\n14\"\r\n"}},
        {"warning RAF.txt:2", "error RAF.txt:2", "warning RAF.txt:2"},
        "sight \"K\\r\\n14\" has no file \"Sights/K\\r\\n14.spt\"");
    row("sight name with .. inside a part",
        {{"RAF.txt", "Spitfire,1940,GM2\r\nSpitfire,1941,GM2..old\r\n"},
         {"Sights/GM2..old.spt", "SPT"},
         {"Sights/GM2..old.bmp", SavedPicture("BMP")}},
        {});

    // Notes: what other readers may read differently, and what nothing uses.
    row("blank line between records",
        {{"RAF.txt", "Spitfire,1940,GM2\r\n\r\nSpitfire,1941,GM2\r\n"}}, {"note RAF.txt:3"});
    row("text after a closing quote", {{"RAF.txt", "\"Spitfire\" Mk I,1940,GM2\r\n"}},
        {"note RAF.txt:1"});
    row("trailing spaces", {{"years.txt", "1940\r\n1941  \r\n"}}, {"note years.txt:2"});
    row("lone LF line ends", {{"RAF.txt", "Spitfire,1940,GM2\r\nSpitfire,1941,GM2\n"}},
        {"note RAF.txt:2"}, "1 line ends");
    row("lone CR line ends", {{"RAF.txt", "Spitfire,1940,GM2\rSpitfire,1941,GM2\r"}},
        {"note RAF.txt:1"}, "2 lines end");
    row("byte Windows-1252 leaves undefined", {{"RAF.txt", "Spitfire \x8D,1940,GM2\r\n"}},
        {"note RAF.txt:1"}, "0x8D");
    row("every byte Windows-1252 leaves undefined, and their neighbours",
        {{"RAF.txt", "Spitfire \x80\x81\x8C\x8D\x8E\x8F\x90\x91\x9C\x9D\x9E,1940,GM2\r\n"}},
        {"note RAF.txt:1", "note RAF.txt:1", "note RAF.txt:1", "note RAF.txt:1", "note RAF.txt:1"},
        "RAF.txt:1:11: note: the byte 0x81 means nothing in Windows-1252");
    row("byte Windows-1252 leaves undefined in a quoted field",
        {{"RAF.txt", "\"Spit \x9D\",1940,GM2\r\n"}}, {"note RAF.txt:1"}, "RAF.txt:1:7:");
    // Found by fuzzing: the byte's line was the field's, not the one the quoted line end began.
    row("byte Windows-1252 leaves undefined after a quoted line end",
        {{"RAF.txt", "\"Spit\r\nfire \x8D\",1940,GM2\r\n"}}, {"note RAF.txt:2"}, "RAF.txt:2:6:");
    row("the same character in a UTF-8 file", {{"RAF.txt", "Spitfire \xC2\x8D,1940,GM2\r\n"}}, {});
    row("country file no country names", {{"VVS.txt", "Yak-1,1941,GM2\r\n"}}, {"note VVS.txt"});
    row("the release's own files beside the catalogue",
        {{"README.txt", "ZRV 1.0\r\n"}, {"LICENSE.txt", "GNU GENERAL PUBLIC LICENSE\r\n"}}, {});
    row("a country named like a file of the release",
        {{"countries.txt", "RAF\r\nREADME\r\n"}, {"README.txt", "Yak-1,1941,Lost\r\n"}},
        {"error README.txt:1", "warning README.txt:1"}, "\"Lost\"");
    row("sight file no record names", {{"Sights/Old.spt", "SPT"}, {"Sights/Old.bmp", "BMP"}},
        {"note Sights/Old.bmp", "note Sights/Old.spt"});
    // The notes look where the sights' files are found, and take a file for the one a name finds,
    // or for each of the several that refuse it.
    row("sight file no record names in the Sights folder in another letter case",
        {{"SIGHTS", Broken::MovedFrom("Sights")}, {"SIGHTS/Old.spt", "SPT"}},
        {"note RAF.txt:1", "note RAF.txt:1", "note SIGHTS/Old.spt"}, "\"Old\"");
    row("sight files differing only in letter case, none exact",
        {{"RAF.txt", "Spitfire,1940,GM2\r\nSpitfire,1941,PBP-1\r\n"},
         {"Sights/PBP-1.SPT", "SPT"},
         {"Sights/pbp-1.spt", "SPT"}},
        {"error RAF.txt:2", "warning RAF.txt:2"}, "\"PBP-1.SPT\", \"pbp-1.spt\" differ");
    row("sight file differing only in letter case from one exact", {{"Sights/gm2.SPT", "SPT"}},
        {"note Sights/gm2.SPT"}, "no record names the sight \"gm2\"");
    row("sight files in another letter case of a record never used",
        {{"RAF.txt", "Spitfire,1940,GM2\r\nSpitfire,1941,GM2\r\nSpitfire,1940,k-14\r\n"},
         {"Sights/K-14.spt", "SPT"},
         {"Sights/K-14.bmp", SavedPicture("BMP")}},
        {"warning RAF.txt:3"});
    row("country files differing only in letter case, none exact",
        {{"countries.txt", "RAF\r\nVVS\r\n"},
         {"Vvs.txt", "Yak-1,1941,GM2\r\n"},
         {"vvs.txt", "Yak-1,1941,GM2\r\n"}},
        {"error countries.txt:2"}, "\"Vvs.txt\", \"vvs.txt\" differ");
    // A sight's file name drops the spaces its name starts with: its files are in use.
    row("sight named with leading spaces",
        {{"RAF.txt", "Spitfire,1940,\"  GM2\"\r\nSpitfire,1941,\"  GM2\"\r\n"}}, {});
    row("sight with leading spaces of a record never used",
        {{"RAF.txt", "Spitfire,1940,GM2\r\nSpitfire,1941,GM2\r\nSpitfire,1940,\" K-14\"\r\n"},
         {"Sights/K-14.spt", "SPT"},
         {"Sights/K-14.bmp", SavedPicture("BMP")}},
        {"warning RAF.txt:3"});
}

void TestCheck::findings()
{
    QFETCH(Files, files);
    QFETCH(QStringList, found);
    QFETCH(QString, mentioned);
    TestCatalogue catalogue;
    FillClean(catalogue);
    QVERIFY(Broken::Apply(catalogue, files));

    const CheckResult result = CheckCatalogue(catalogue.dataFolder());
    const QString all = Everything(result.findings);
    QVERIFY2(Brief(result.findings) == found, qPrintable(all));
    QVERIFY2(mentioned.isEmpty() || all.contains(mentioned), qPrintable(all));
    QCOMPARE(result.findings.count(Severity::Error), found.filter(QStringLiteral("error ")).size());
}

void TestCheck::errorWhereTheWindowFails_data()
{
    QTest::addColumn<Files>("files");
    QTest::addColumn<QStringList>("road"); // as the window's table walks it
    QTest::addColumn<QString>("file");     // the file the window's message or fatal report is about
    for (const Broken::Catalogue& c : Broken::Catalogues()) {
        if (!c.fatal.isEmpty())
            QTest::newRow(c.name) << c.files << c.road << c.fatal;
        else if (!c.messages.isEmpty())
            QTest::newRow(c.name) << c.files << c.road << c.road.first() + QStringLiteral(".txt");
    }
}

// The window's table of broken catalogues, run through the checker: wherever a player meets
// a message or a fatal report, the checker has an error about the same file, which says what
// the window says: the message, or the reason the fatal report gives for a file that is there
// but refused (for a missing one, the checker says that it is missing in its own words).
void TestCheck::errorWhereTheWindowFails()
{
    QFETCH(Files, files);
    QFETCH(QStringList, road);
    QFETCH(QString, file);
    TestCatalogue catalogue;
    Sample::Fill(catalogue);
    QVERIFY(Broken::Apply(catalogue, files));

    QString says; // what the window says: its last message, or the fatal report's reason
    {
        DialogRecorder dialogs;
        auto* form = new Form1;
        form->Form_Load();
        const char* const lists[] = {"Combo1", "Combo2", "Combo3"};
        for (int step = 0; step < road.size() && dialogs.fatalExits() == 0; ++step) {
            if (road.at(step) == u"install")
                QTest::mouseClick(ControlOf<QPushButton>(form, "Command1"), Qt::LeftButton);
            else
                Pick(form, lists[step], road.at(step));
        }
        DeleteAllForms();
        QVERIFY(!dialogs.texts().isEmpty());
        says = dialogs.texts().last();
        if (dialogs.fatalExits() > 0) {
            static const QRegularExpression reason(
                QStringLiteral("\\nProblem: (.*) \\(error [0-9]+\\)\\.\\n"));
            const QRegularExpressionMatch m = reason.match(says);
            QVERIFY2(m.hasMatch(), qPrintable(says));
            says = m.captured(1);
            if (says == u"the file does not exist")
                says.clear();
        }
    }

    const CheckResult result = CheckCatalogue(catalogue.dataFolder());
    const auto& found = result.findings.kept();
    const bool named = std::any_of(found.cbegin(), found.cend(), [&](const Finding& f) {
        return f.severity == Severity::Error && (f.file == file || f.text.contains(file)) &&
               f.text.contains(says);
    });
    QVERIFY2(named, qPrintable(QStringLiteral("the window says: ") + says + u'\n' +
                               Everything(result.findings)));
}

void TestCheck::nothingBeyondAListThatEndsTheStart_data()
{
    QTest::addColumn<Files>("files");       // laid over a catalogue broken past its lists
    QTest::addColumn<QStringList>("found"); // every finding, as "kind file:line"
    QTest::addColumn<QString>("fatal");     // the list file the window's fatal report names

    const QByteArray null;
    const QByteArray openQuote = "RAF\r\n\"1941\r\n";
    QTest::newRow("countries.txt missing")
        << Files{{"countries.txt", null}}
        << QStringList{"error countries.txt", "note countries.txt"} << "countries.txt";
    QTest::newRow("countries.txt damaged")
        << Files{{"countries.txt", openQuote}}
        << QStringList{"error countries.txt:2", "note countries.txt"} << "countries.txt";
    QTest::newRow("years.txt missing")
        << Files{{"years.txt", null}} << QStringList{"error years.txt", "note years.txt"}
        << "years.txt";
    QTest::newRow("years.txt damaged")
        << Files{{"years.txt", "1940\r\n\"1941\r\n"}}
        << QStringList{"error years.txt:2", "note years.txt"} << "years.txt";
    // Each stops a start of its own: the second once the first is mended.
    QTest::newRow("both missing") << Files{{"countries.txt", null}, {"years.txt", null}}
                                  << QStringList{"error countries.txt", "error years.txt",
                                                 "note countries.txt"}
                                  << "countries.txt";
}

// With a list file missing or damaged the window ends at start, so what it would read later,
// broken as it is here (a sight without its files, no Nopic.bmp, a file no country names),
// no player meets: the checker reports the list, and says that it checked nothing further.
void TestCheck::nothingBeyondAListThatEndsTheStart()
{
    QFETCH(Files, files);
    QFETCH(QStringList, found);
    QFETCH(QString, fatal);
    TestCatalogue catalogue;
    FillClean(catalogue);
    QVERIFY(Broken::Apply(catalogue, {{"RAF.txt", "Spitfire,1940,Lost\r\nSpitfire,1941,GM2\r\n"},
                                      {"Nopic.bmp", QByteArray()},
                                      {"VVS.txt", "Yak-1,1941,GM2\r\n"}}));
    QVERIFY(Broken::Apply(catalogue, files));

    {
        DialogRecorder dialogs;
        auto* form = new Form1;
        form->Form_Load();
        DeleteAllForms();
        QCOMPARE(dialogs.fatalExits(), 1);
        QVERIFY2(dialogs.texts().last().contains(fatal), qPrintable(dialogs.texts().last()));
    }

    const CheckResult result = CheckCatalogue(catalogue.dataFolder());
    QVERIFY2(Brief(result.findings) == found, qPrintable(Everything(result.findings)));
    QCOMPARE(result.counts.records, 0);
    QCOMPARE(ExitStatus(result), 1);
}

void TestCheck::findsFilesAsTheWindowDoes_data()
{
    QTest::addColumn<Files>("files");
    QTest::addColumn<QStringList>("added"); // the findings beyond the sample catalogue's
    for (const Broken::Catalogue& c : Broken::Catalogues())
        if (c.checked)
            QTest::newRow(c.name) << c.files << *c.checked;
}

// The window's table of file names run through the checker: a file the window finds by
// ignoring letter case is a note, one it refuses an error where a player meets it.
void TestCheck::findsFilesAsTheWindowDoes()
{
    QFETCH(Files, files);
    QFETCH(QStringList, added);
    TestCatalogue catalogue;
    Sample::Fill(catalogue);
    QStringList found = Brief(CheckCatalogue(catalogue.dataFolder()).findings);
    QVERIFY(Broken::Apply(catalogue, files));

    const CheckResult result = CheckCatalogue(catalogue.dataFolder());
    QStringList beyond = Brief(result.findings);
    for (const QString& finding : std::as_const(found))
        beyond.removeOne(finding);
    QVERIFY2(beyond == added, qPrintable(beyond.join(u", ") + u'\n' + Everything(result.findings)));
}

void TestCheck::errorOnlyWhereAPlayerCanMeetIt_data()
{
    QTest::addColumn<Files>("files");      // laid over a catalogue that lacks the sight Lost
    QTest::addColumn<QStringList>("road"); // country, fighter, [country,] year: to the record
    QTest::addColumn<QString>("fatal");    // what the road's fatal report names; "": none
    QTest::addColumn<QString>("record");   // the record of Lost, "file:line"

    const QByteArray null;
    const QStringList spitfire1940 = {"RAF", "Spitfire", "1940"};
    const QString spt = QStringLiteral("Lost.spt");
    auto row = [](const char* name, const Files& files, const QStringList& road,
                  const QString& fatal, const QString& record) {
        QTest::newRow(name) << files << road << fatal << record;
    };
    row("the first record of a fighter and year",
        {{"RAF.txt", "Spitfire,1940,Lost\r\nSpitfire,1940,GM2\r\n"}}, spitfire1940, spt,
        "RAF.txt:1");
    row("a second record of a fighter and year",
        {{"RAF.txt", "Spitfire,1940,GM2\r\nSpitfire,1940,Lost\r\n"}}, spitfire1940, "",
        "RAF.txt:2");
    row("a second record in a later run of the fighter",
        {{"RAF.txt", "Spitfire,1940,GM2\r\nHurricane,1940,GM2\r\nSpitfire,1940,Lost\r\n"}},
        spitfire1940, "", "RAF.txt:3");
    row("a year of its own in a later run of the fighter",
        {{"RAF.txt", "Spitfire,1940,GM2\r\nHurricane,1940,GM2\r\nSpitfire,1941,Lost\r\n"}},
        {"RAF", "Spitfire", "1941"}, spt, "RAF.txt:3");
    row("a year not in years.txt", {{"RAF.txt", "Spitfire,1940,GM2\r\nSpitfire,1942,Lost\r\n"}},
        spitfire1940, "", "RAF.txt:2");
    row("a sight of a record never used and of one used",
        {{"RAF.txt", "Spitfire,1940,GM2\r\nSpitfire,1940,Lost\r\nSpitfire,1941,Lost\r\n"}},
        {"RAF", "Spitfire", "1941"}, spt, "RAF.txt:3");
    row("a first record without a fighter", {{"RAF.txt", ",1940,Lost\r\nSpitfire,1940,GM2\r\n"}},
        spitfire1940, "", "RAF.txt:1");
    row("records without a fighter before the first named one",
        {{"RAF.txt", ",1940,GM2\r\n,1941,Lost\r\nSpitfire,1941,GM2\r\n"}},
        {"RAF", "Spitfire", "1941"}, "", "RAF.txt:2");
    row("a first record without a fighter, an empty fighter listed further on",
        {{"RAF.txt", ",1940,Lost\r\nSpitfire,1940,GM2\r\n,1941,GM2\r\n"}}, {"RAF", "", "1940"}, spt,
        "RAF.txt:1");
    row("a first record without a fighter, an empty fighter listed by a later country",
        {{"countries.txt", "RAF\r\nVVS\r\n"},
         {"RAF.txt", ",1940,Lost\r\nSpitfire,1940,GM2\r\n"},
         {"VVS.txt", "Yak-1,1940,GM2\r\n,1941,GM2\r\n"}},
        {"VVS", "", "RAF", "1940"}, spt, "RAF.txt:1");
    row("an empty fighter listed further on, its year taken by the first record",
        {{"RAF.txt", ",1940,GM2\r\nSpitfire,1940,GM2\r\n,1940,Lost\r\n"}}, {"RAF", "", "1940"}, "",
        "RAF.txt:3");

    // Lost has no preview either: where the window shows Nopic.bmp in its place.
    row("no Nopic.bmp, the first record of a fighter and year",
        {{"Nopic.bmp", null}, {"RAF.txt", "Spitfire,1940,Lost\r\nSpitfire,1940,GM2\r\n"}},
        spitfire1940, "Nopic.bmp", "RAF.txt:1");
    row("no Nopic.bmp, a second record of a fighter and year",
        {{"Nopic.bmp", null}, {"RAF.txt", "Spitfire,1940,GM2\r\nSpitfire,1940,Lost\r\n"}},
        spitfire1940, "", "RAF.txt:2");
    row("no Nopic.bmp, a first record without a fighter",
        {{"Nopic.bmp", null}, {"RAF.txt", ",1940,Lost\r\nSpitfire,1940,GM2\r\n"}}, spitfire1940, "",
        "RAF.txt:1");
    row("no Nopic.bmp, a first record without a fighter, an empty fighter listed further on",
        {{"Nopic.bmp", null}, {"RAF.txt", ",1940,Lost\r\nSpitfire,1940,GM2\r\n,1941,GM2\r\n"}},
        {"RAF", "", "1940"}, "Nopic.bmp", "RAF.txt:1");
}

// Every road the window allows is walked: where one ends in a fatal report, the checker has
// an error naming its file; where none does, the record Lost only has a warning, and the
// checker no error at all.
void TestCheck::errorOnlyWhereAPlayerCanMeetIt()
{
    QFETCH(Files, files);
    QFETCH(QStringList, road);
    QFETCH(QString, fatal);
    QFETCH(QString, record);
    TestCatalogue catalogue;
    FillClean(catalogue);
    QVERIFY(Broken::Apply(catalogue, files));

    const QString report = FatalReportOnRoad(road);
    QVERIFY2(fatal.isEmpty() ? report.isEmpty() : report.contains(fatal), qPrintable(report));
    if (fatal.isEmpty())
        QCOMPARE(RoadToAFatalReport(), QStringList());

    const CheckResult result = CheckCatalogue(catalogue.dataFolder());
    const QString all = Everything(result.findings);
    const auto& found = result.findings.kept();
    if (fatal.isEmpty()) {
        QVERIFY2(result.findings.count(Severity::Error) == 0, qPrintable(all));
        QVERIFY2(Brief(result.findings).contains(QStringLiteral("warning ") + record),
                 qPrintable(all));
    } else {
        QVERIFY2(std::any_of(found.cbegin(), found.cend(),
                             [&](const Finding& f) {
                                 return f.severity == Severity::Error &&
                                        (f.file == fatal || f.text.contains(fatal));
                             }),
                 qPrintable(all));
    }
}

void TestCheck::picturesAsTheWindowReadsThem_data()
{
    QTest::addColumn<QByteArray>("content"); // null: no file
    QTest::addColumn<PictureState>("shown");
    for (const PictureSample& sample : PictureSamples())
        QTest::newRow(sample.name) << sample.content << sample.shown;
}

// The window's reading of a picture and zrv-check's verdict on it as a sight's preview both say
// what the table says, as they do under Wine (tests/windows/pictures.cpp).
void TestCheck::picturesAsTheWindowReadsThem()
{
    QFETCH(QByteArray, content);
    QFETCH(PictureState, shown);
    TestCatalogue catalogue;
    const QString path = catalogue.dataFolder() + QStringLiteral("/picture.bmp");
    if (!content.isNull())
        catalogue.write(QStringLiteral("picture.bmp"), content);
    QCOMPARE(WindowReading(path), shown);
    QCOMPARE(CheckerVerdict(content), shown);
}

void TestCheck::repeatedFindingsAreCountedNotKept()
{
    TestCatalogue catalogue;
    FillClean(catalogue);
    QByteArray records;
    for (int i = 0; i < 3 * FindingList::KeptPerKindAndFile; ++i)
        records += "Spitfire,1940,GM2\r\n";
    catalogue.write(QStringLiteral("RAF.txt"), records);

    const CheckResult result = CheckCatalogue(catalogue.dataFolder());
    QCOMPARE(result.findings.count(Severity::Warning), 3 * FindingList::KeptPerKindAndFile - 1);
    QCOMPARE(result.findings.kept().size(), FindingList::KeptPerKindAndFile);
    QVERIFY(FormatSummary(result).contains(
        QStringLiteral("%1 not shown").arg(2 * FindingList::KeptPerKindAndFile - 1)));
}

void TestCheck::windowsForbiddenCharactersWarned_data()
{
    QTest::addColumn<QString>("name");    // a country's and a sight's, as the field gives it
    QTest::addColumn<QString>("problem"); // what the warning says the name holds, "" for none
    const auto row = [](const char* name, const char* field, const char* problem) {
        QTest::newRow(name) << QString::fromUtf8(field) << QString::fromUtf8(problem);
    };
    for (const char* c : {"<", ">", ":", "\"", "|", "?", "*"})
        row(c, (QByteArray("Mk") + c + "II").constData(),
            (QByteArray("holds '") + c + "'").constData());
    row("a tab", "\"Mk\tII\"", "holds a control character");
    row("a unit separator", "Mk\x1FII", "holds a control character");
    // What Windows allows.
    row("a space", "\"Mk II\"", "");
    row("a dot, a dash, brackets", "Mk.II-(a)[b]", "");
    row("accented letters", "Mk\u00e9\u00c9", "");
    row("DEL", "Mk\x7FII", "");
}

// A name holding a character Windows does not allow in file names, which the pack's own
// system may allow: a warning, which names the character.
void TestCheck::windowsForbiddenCharactersWarned()
{
    QFETCH(QString, name);
    QFETCH(QString, problem);
    TestCatalogue catalogue;
    FillClean(catalogue);
    const QByteArray n = name.toUtf8();
    catalogue.write(QStringLiteral("countries.txt"), "RAF\r\n" + n + "\r\n");
    catalogue.write(QStringLiteral("RAF.txt"), "Spitfire,1940,GM2\r\nSpitfire,1941," + n + "\r\n");
    const CheckResult result = CheckCatalogue(catalogue.dataFolder());
    QStringList warned;
    for (const Finding& f : result.findings.kept())
        if (f.text.contains(QStringLiteral("which Windows does not allow in file names")))
            warned << f.file + u':' + QString::number(f.line) + u' ' + f.text;
    if (problem.isEmpty()) {
        QVERIFY2(warned.isEmpty(), qPrintable(warned.join(u'\n')));
        return;
    }
    QCOMPARE(warned.size(), 2);
    warned.sort(); // by file: "RAF.txt" before "countries.txt"
    QVERIFY2(warned.at(0).startsWith(QStringLiteral("RAF.txt:2 the sight name ")) &&
                 warned.at(0).contains(problem),
             qPrintable(warned.join(u'\n')));
    QVERIFY2(warned.at(1).startsWith(QStringLiteral("countries.txt:2 the country name ")) &&
                 warned.at(1).contains(problem),
             qPrintable(warned.join(u'\n')));
}

void TestCheck::windowsDeviceNamesWarned_data()
{
    QTest::addColumn<bool>("country");   // else a sight
    QTest::addColumn<QString>("name");   // as the field gives it, quotes and all
    QTest::addColumn<QString>("device"); // the device the warning names, "" for none
    QTest::addColumn<QString>("folder"); // the folder part that is the device, or ""
    const auto sight = [](const char* row, const char* name, const char* device,
                          const char* folder = "") {
        QTest::newRow(row) << false << QString::fromUtf8(name) << device << folder;
    };
    const auto country = [](const char* row, const char* name, const char* device,
                            const char* folder = "") {
        QTest::newRow(row) << true << QString::fromUtf8(name) << device << folder;
    };
    sight("CON", "CON", "CON");
    sight("prn in small letters", "prn", "PRN");
    sight("Aux in mixed case", "Aux", "AUX");
    sight("NUL with an extension", "NUL.old", "NUL");
    sight("nul with two extensions", "nul.tar.gz", "NUL");
    sight("COM1", "COM1", "COM1");
    sight("com9", "com9", "COM9");
    sight("LPT1", "LPT1", "LPT1");
    sight("Lpt9", "Lpt9", "LPT9");
    sight("COM with a superscript one", "COM\u00b9", "COM\u00b9");
    sight("com with a superscript two", "com\u00b2", "COM\u00b2");
    sight("COM with a superscript three", "COM\u00b3.x", "COM\u00b3");
    sight("LPT with a superscript one", "LPT\u00b9", "LPT\u00b9");
    sight("lpt with a superscript two", "lpt\u00b2", "LPT\u00b2");
    sight("LPT with a superscript three", "LPT\u00b3", "LPT\u00b3");
    sight("COM0", "COM0", "COM0");
    sight("com0 with an extension", "com0.spt", "COM0");
    sight("LPT0", "LPT0", "LPT0");
    sight("lpt0 in small letters", "lpt0", "LPT0");
    country("a country COM0", "COM0", "COM0");
    country("a country's folder LPT0", "Lpt0\\RAF", "LPT0", "Lpt0");
    sight("a trailing space, kept by the quotes", "\"CON \"", "CON");
    sight("a trailing dot", "CON.", "CON");
    sight("trailing dots and spaces", "\"AUX. . \"", "AUX");
    sight("spaces before the extension", "\"NUL  .old\"", "NUL");
    sight("a leading space, which the file name drops", "\" CON\"", "CON");
    sight("in a subfolder", "Old\\CON", "CON");
    sight("a folder", "CON\\GM2", "CON", "CON");
    sight("a folder with / and an extension", "Old/aux.x/GM2", "AUX", "aux.x");
    sight("a folder with a trailing dot", "PRN.\\GM2", "PRN", "PRN.");
    country("a country", "NUL", "NUL");
    country("a country in small letters", "con", "CON");
    country("a country with a trailing dot", "LPT3.", "LPT3");
    country("a country in a folder", "Sub\\Com4", "COM4");
    country("a country's folder", "aux\\RAF", "AUX", "aux");
    // Names that only look like one.
    sight("CONSOLE", "CONSOLE", "");
    sight("COM10", "COM10", "");
    sight("LPT00", "LPT00", "");
    sight("LPT", "LPT", "");
    sight("ACON", "ACON", "");
    sight("CON_", "CON_", "");
    sight("C0N with a zero", "C0N", "");
    sight("NULL", "NULL", "");
    sight("an extension CON", "Old.CON", "");
    sight("a folder CONSOLE", "CONSOLE\\GM2", "");
    sight("COM with a superscript four", "COM\u2074", "");
    sight("CON in full-width letters", "\uff23\uff2f\uff2e", "");
    country("a country CONSOLE", "CONSOLE", "");
}

// A name that Windows takes for a device (CON, PRN, AUX, NUL, COM0-COM9, LPT0-LPT9 with any
// extension, in any letter case, with the dots and spaces that end it dropped) wherever it
// makes a part of a country's file, a sight's or a preview: one warning, which names it.
void TestCheck::windowsDeviceNamesWarned()
{
    QFETCH(bool, country);
    QFETCH(QString, name);
    QFETCH(QString, device);
    QFETCH(QString, folder);
    TestCatalogue catalogue;
    FillClean(catalogue);
    if (country)
        catalogue.write(QStringLiteral("countries.txt"), "RAF\r\n" + name.toUtf8() + "\r\n");
    else
        catalogue.write(QStringLiteral("RAF.txt"),
                        "Spitfire,1940,GM2\r\nSpitfire,1941," + name.toUtf8() + "\r\n");

    const CheckResult result = CheckCatalogue(catalogue.dataFolder());
    const QString all = Everything(result.findings);
    QStringList warned;
    for (const Finding& f : result.findings.kept())
        if (f.text.contains(QStringLiteral("Windows takes for its device")))
            warned << f.file + u':' + QString::number(f.line) + u' ' + f.text;
    if (device.isEmpty()) {
        QVERIFY2(warned.isEmpty(), qPrintable(all));
        return;
    }
    QVERIFY2(warned.size() == 1, qPrintable(all));
    const Finding& f = *std::find_if(
        result.findings.kept().cbegin(), result.findings.kept().cend(),
        [](const Finding& f) { return f.text.contains(QStringLiteral("takes for its device")); });
    QCOMPARE(f.severity, Severity::Warning);
    QCOMPARE(f.file, country ? QStringLiteral("countries.txt") : QStringLiteral("RAF.txt"));
    QCOMPARE(f.line, 2);
    const QString taken =
        folder.isEmpty()
            ? QStringLiteral("which Windows takes for its device %1, not for ").arg(device)
            : QStringLiteral("whose folder \"%1\" Windows takes for its device %2: ")
                  .arg(folder, device);
    QVERIFY2(f.text.contains(taken), qPrintable(all));
    const QString fileName = country ? QStringLiteral(" gives the file name \"")
                                     : QStringLiteral(" gives the file names \"Sights/");
    QVERIFY2(f.text.contains(fileName), qPrintable(all));
}

void TestCheck::findingsKeptPerKindAndFile_data()
{
    QTest::addColumn<int>("repeats");
    const int kept = FindingList::KeptPerKindAndFile;
    for (int repeats : {1, kept - 1, kept, kept + 1, 2 * kept + 1})
        QTest::addRow("%d of each kind in each file", repeats) << repeats;
}

// The first few findings of a kind in a file are kept: as many of each kind in two files,
// and of another kind in one of them, each kept up to the limit.
void TestCheck::findingsKeptPerKindAndFile()
{
    QFETCH(int, repeats);
    TestCatalogue catalogue;
    FillClean(catalogue);
    QByteArray twice = "Spitfire,1940,GM2\r\n";
    QByteArray unlisted;
    for (int i = 0; i < repeats; ++i) {
        twice += "Spitfire,1940,GM2\r\n";
        unlisted += "Hurricane," + QByteArray::number(2000 + i) + ",GM2\r\n";
    }
    catalogue.write(QStringLiteral("countries.txt"), "RAF\r\nVVS\r\n");
    catalogue.write(QStringLiteral("RAF.txt"), twice + unlisted);
    catalogue.write(QStringLiteral("VVS.txt"), twice);

    const CheckResult result = CheckCatalogue(catalogue.dataFolder());
    QMap<QString, int> keptByFileAndKind;
    for (const Finding& f : result.findings.kept())
        ++keptByFileAndKind[f.file + (f.text.contains(u"years.txt") ? " year" : " twice")];
    const int kept = qMin(repeats, FindingList::KeptPerKindAndFile);
    const QMap<QString, int> expected{
        {"RAF.txt twice", kept}, {"RAF.txt year", kept}, {"VVS.txt twice", kept}};
    QCOMPARE(keptByFileAndKind, expected);
    QCOMPARE(result.findings.count(Severity::Warning), 3 * repeats);
    QCOMPARE(result.findings.leftOut(), 3 * (repeats - kept));
}

// A fighter's years are looked up one way while it has few and another once it has many:
// a record repeated after every count of years, of the first, middle and last year seen, in
// two files, each its own.
void TestCheck::recordsTwiceWhateverTheYearsOfAFighter()
{
    TestCatalogue catalogue;
    FillClean(catalogue);
    QByteArray years;
    for (int year = 1900; year < 2000; ++year)
        years += QByteArray::number(year) + "\r\n";
    catalogue.write(QStringLiteral("years.txt"), years);
    catalogue.write(QStringLiteral("countries.txt"), "RAF\r\nVVS\r\n");
    for (int count = 1; count <= 70; ++count) {
        QByteArray records;
        for (int i = 0; i < count; ++i)
            records += "Spitfire," + QByteArray::number(1900 + i) + ",GM2\r\n";
        QStringList expected;
        QStringList firstLines;
        int line = count;
        for (int again : {0, count / 2, count - 1}) {
            records += "Spitfire," + QByteArray::number(1900 + again) + ",GM2\r\n";
            expected << QStringLiteral("warning %2:") + QString::number(++line);
            firstLines << QStringLiteral("the one at line %1 ").arg(again + 1);
        }
        // A year after the repeats is still new.
        records += "Spitfire," + QByteArray::number(1900 + count) + ",GM2\r\n";
        catalogue.write(QStringLiteral("RAF.txt"), records);
        catalogue.write(QStringLiteral("VVS.txt"), "Yak-1,1999,GM2\r\n" + records);

        const CheckResult result = CheckCatalogue(catalogue.dataFolder());
        QStringList all;
        for (const char* file : {"RAF.txt", "VVS.txt"})
            for (const QString& finding : expected)
                all << finding.arg(file);
        for (int i = 3; i < 6; ++i) // VVS.txt's records come one line later
            all[i] = all[i].section(u':', 0, 0) + u':' +
                     QString::number(all[i].section(u':', 1).toInt() + 1);
        const QString everything = Everything(result.findings);
        QVERIFY2(Brief(result.findings) == all,
                 qPrintable(QStringLiteral("%1 years:\n").arg(count) + everything));
        for (int i = 0; i < 3; ++i) {
            QVERIFY2(result.findings.kept().at(i).text.contains(firstLines.at(i)),
                     qPrintable(everything));
            QVERIFY2(result.findings.kept().at(3 + i).text.contains(
                         QStringLiteral("the one at line %1 ")
                             .arg(firstLines.at(i).section(u' ', 4, 4).toInt() + 1)),
                     qPrintable(everything));
        }
    }
}

void TestCheck::countsASplitFighterOnce()
{
    TestCatalogue catalogue;
    FillClean(catalogue);
    catalogue.write(QStringLiteral("RAF.txt"), "Spitfire,1940,GM2\r\nHurricane,1940,GM2\r\n"
                                               "Spitfire,1941,GM2\r\nHurricane,1941,GM2\r\n");
    const CheckResult result = CheckCatalogue(catalogue.dataFolder());
    QCOMPARE(result.counts.fighters, 2);
    QCOMPARE(result.counts.records, 4);
    QCOMPARE(Brief(result.findings), (QStringList{"warning RAF.txt:3", "warning RAF.txt:4"}));
}

void TestCheck::exitStatus_data()
{
    QTest::addColumn<QStringList>("arguments"); // "%1": the catalogue folder
    QTest::addColumn<Files>("files");           // laid over the clean catalogue
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("output"); // the start of the first line printed

    const QByteArray cut = "Spitfire,1940,GM2\r\nHurricane,1940\r\n";
    QTest::newRow("clean") << QStringList{"%1"} << Files{} << 0
                           << "1 country, 1 fighter, 2 records, 1 sight: 0 errors, 0 warnings";
    QTest::newRow("the working folder") << QStringList{} << Files{} << 0 << "1 country";
    QTest::newRow("a JPEG preview, a GIF placeholder")
        << QStringList{"%1"}
        << Files{{"Sights/GM2.bmp", SampleNamed("JPEG")}, {"Nopic.bmp", SampleNamed("GIF")}} << 0
        << "1 country, 1 fighter, 2 records, 1 sight: 0 errors, 0 warnings";
    QTest::newRow("an error") << QStringList{"%1"} << Files{{"RAF.txt", cut}} << 1
                              << "RAF.txt:2:1: error: the file ends inside this record";
    QTest::newRow("a warning") << QStringList{"%1"} << Files{{"Sights/GM2.bmp", QByteArray()}} << 0
                               << "RAF.txt:1:15: warning: ";
    QTest::newRow("a warning, strict")
        << QStringList{"--strict", "%1"} << Files{{"Sights/GM2.bmp", QByteArray()}} << 1
        << "RAF.txt:1:15: error: ";
    QTest::newRow("a note, strict")
        << QStringList{"--strict", "%1"} << Files{{"VVS.txt", "Yak-1,1941,GM2\r\n"}} << 0
        << "VVS.txt: note: ";
    QTest::newRow("no such folder") << QStringList{"%1/nowhere"} << Files{} << 2 << "";
    QTest::newRow("a file, not a folder") << QStringList{"%1/RAF.txt"} << Files{} << 2 << "";
    QTest::newRow("an unknown option") << QStringList{"--fix", "%1"} << Files{} << 2 << "";
    QTest::newRow("two folders") << QStringList{"%1", "%1"} << Files{} << 2 << "";
    QTest::newRow("help") << QStringList{"--help"} << Files{} << 0 << "Usage: ";
    QTest::newRow("version") << QStringList{"--version"} << Files{} << 0 << "zrv-check 1.";
}

void TestCheck::exitStatus()
{
    QFETCH(QStringList, arguments);
    QFETCH(Files, files);
    QFETCH(QString, output);
    TestCatalogue catalogue;
    FillClean(catalogue);
    QVERIFY(Broken::Apply(catalogue, files));
    for (QString& argument : arguments)
        argument.replace(QStringLiteral("%1"), catalogue.dataFolder());

    // A console program: no display, and no platform chosen for it.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"})
        environment.remove(QLatin1String(name));
    QProcess check;
    check.setProcessEnvironment(environment);
    check.setWorkingDirectory(catalogue.dataFolder());
    check.start(QStringLiteral(ZRV_CHECK), arguments);
    QVERIFY(check.waitForFinished(30000));
    QCOMPARE(check.exitStatus(), QProcess::NormalExit);
    const QString printed = QString::fromUtf8(check.readAllStandardOutput());
    QVERIFY2(output.isEmpty() ? printed.isEmpty() : printed.startsWith(output),
             qPrintable(printed));
    QTEST(check.exitCode(), "status");
    if (check.exitCode() == 2)
        QVERIFY(check.readAllStandardError().startsWith("zrv-check: "));
}

void TestCheck::findingFormsAsHelpSays_data()
{
    QTest::addColumn<Files>("files");
    QTest::addColumn<QString>("finding"); // the start of a line it prints
    QTest::addColumn<QString>("help");    // what --help says of that form
    QTest::newRow("at a place") << Files{{"RAF.txt", "Spitfire,1940,GM2\r\nHurricane,1940\r\n"}}
                                << "RAF.txt:2:1: error: "
                                << "FILE:LINE:COLUMN: error|warning|note: text";
    QTest::newRow("about a whole line")
        << Files{{"RAF.txt", "Spitfire,1940,GM2\nSpitfire,1941,GM2\r\n"}} << "RAF.txt:1: note: "
        << "one about a whole line has no COLUMN (FILE:LINE: ...)";
    QTest::newRow("about a whole file")
        << Files{{"Nopic.bmp", QByteArray()}, {"Sights/GM2.bmp", QByteArray()}}
        << "Nopic.bmp: error: "
        << "one about a whole file neither (FILE: ...)";
}

// Each form a finding takes is one that --help names.
void TestCheck::findingFormsAsHelpSays()
{
    QFETCH(Files, files);
    QFETCH(QString, finding);
    QFETCH(QString, help);
    TestCatalogue catalogue;
    FillClean(catalogue);
    QVERIFY(Broken::Apply(catalogue, files));
    const auto run = [&](const QStringList& arguments) {
        QProcess check;
        check.setWorkingDirectory(catalogue.dataFolder());
        check.start(QStringLiteral(ZRV_CHECK), arguments);
        return check.waitForFinished(30000) ? QString::fromUtf8(check.readAllStandardOutput())
                                            : QString();
    };
    const QStringList printed = run({}).split(u'\n');
    QVERIFY2(std::any_of(printed.begin(), printed.end(),
                         [&](const QString& line) { return line.startsWith(finding); }),
             qPrintable(printed.join(u'\n')));
    const QString said = run({QStringLiteral("--help")}).simplified();
    QVERIFY2(said.contains(help), qPrintable(said));
}

void TestCheck::namesPrintedEscaped_data()
{
    QTest::addColumn<QString>("written"); // put into each name
    QTest::addColumn<QString>("shown");   // how zrv-check prints it
    const auto row = [](const char* name, const QString& written, const char* shown) {
        QTest::newRow(name) << written << QString::fromUtf8(shown);
    };
    row("ESC", QStringLiteral("\x1B[2J"), "\\x1B[2J");
    row("BEL", QStringLiteral("\a"), "\\x07");
    row("NUL", QString(QChar(0)), "\\x00");
    row("backspace", QStringLiteral("\b"), "\\x08");
    row("tab", QStringLiteral("\t"), "\\x09");
    row("unit separator", QStringLiteral("\x1F"), "\\x1F");
    row("CR", QStringLiteral("\r"), "\\r");
    row("LF", QStringLiteral("\n"), "\\n");
    row("CR LF", QStringLiteral("\r\n"), "\\r\\n");
    row("DEL", QStringLiteral("\x7F"), "\\x7F");
    row("C1 next line", QStringLiteral("\u0085"), "\\x85");
    row("C1 control sequence introducer", QStringLiteral("\u009B"), "\\x9B");
    row("line separator", QStringLiteral("\u2028"), "\\u2028");
    row("paragraph separator", QStringLiteral("\u2029"), "\\u2029");
    row("left-to-right embedding", QStringLiteral("\u202A"), "\\u202A");
    row("right-to-left override", QStringLiteral("\u202E"), "\\u202E");
    row("left-to-right isolate", QStringLiteral("\u2066"), "\\u2066");
    row("pop directional isolate", QStringLiteral("\u2069"), "\\u2069");
    row("zero width space", QStringLiteral("\u200B"), "\\u200B");
    row("zero width non-joiner", QStringLiteral("\u200C"), "\\u200C");
    row("zero width joiner", QStringLiteral("\u200D"), "\\u200D");
    row("left-to-right mark", QStringLiteral("\u200E"), "\\u200E");
    row("right-to-left mark", QStringLiteral("\u200F"), "\\u200F");
    row("Arabic letter mark", QStringLiteral("\u061C"), "\\u061C");
    row("pop directional formatting", QStringLiteral("\u202C"), "\\u202C");
    row("zero width no-break space, the byte-order mark", QStringLiteral("\uFEFF"), "\\uFEFF");
    // Their neighbours are letters and spaces a name may hold.
    row("en quad and hyphen", QStringLiteral("\u2000\u2010"), "\u2000\u2010");
    row("Arabic letters", QStringLiteral("\u061B\u061F"), "\u061B\u061F");
    // A backslash that would read as an escape is one itself; any other stays as it is.
    row("an escape written out", QStringLiteral("\\x1B"), "\\x5Cx1B");
    row("a line end written out", QStringLiteral("\\n"), "\\x5Cn");
    row("a backslash before ESC", QStringLiteral("\\\x1B"), "\\\\x1B");
    row("a backslash between folders", QStringLiteral("\\Old"), "\\Old");
    row("accented letters", QStringLiteral("\u00e9\u00c9"), "\u00e9\u00c9");
}

// Each name zrv-check prints, as the author's terminal gets it: every character the terminal
// would act on instead of showing is escaped, in a sight's and a country's name and in the
// names of files that nothing uses, in the file column too, and in its own errors.
void TestCheck::namesPrintedEscaped()
{
    QFETCH(QString, written);
    QFETCH(QString, shown);
    TestCatalogue catalogue;
    FillClean(catalogue);
    const QByteArray w = written.toUtf8();
    catalogue.write(QStringLiteral("countries.txt"), "RAF\r\n\"VVS" + w + "\"\r\n");
    catalogue.write(QStringLiteral("RAF.txt"),
                    "Spitfire,1940,GM2\r\nSpitfire,1941,\"K" + w + "-14\"\r\n");
    const bool inFileNames = !written.contains(QChar(0));
    if (inFileNames) {
        catalogue.write(QStringLiteral("Sights/Old") + written + QStringLiteral(".spt"), "SPT");
        catalogue.write(QStringLiteral("Spare") + written + QStringLiteral(".txt"), "A,1940,B\r\n");
    }

    QProcess check;
    check.start(QStringLiteral(ZRV_CHECK), {catalogue.dataFolder()});
    QVERIFY(check.waitForFinished(30000));
    const QString printed = QString::fromUtf8(check.readAllStandardOutput());
    // A NUL no file name can hold: the name is refused, for that reason.
    const bool nul = written.contains(QChar(0));
    const QString refused = QStringLiteral("the name holds the character U+0000, which no file "
                                           "name can hold");
    QStringList expected = {
        nul ? QStringLiteral("countries.txt:2:1: error: country \"VVS%1\" has no file "
                             "\"VVS%1.txt\" (%2): ")
                  .arg(shown, refused)
            : QStringLiteral("countries.txt:2:1: error: country \"VVS%1\" has no file "
                             "\"VVS%1.txt\": ")
                  .arg(shown),
        nul ? QStringLiteral(": error: sight \"K%1-14\" has no file \"Sights/K%1-14.spt\" that "
                             "can be read: %2: ")
                  .arg(shown, refused)
            : QStringLiteral(": error: sight \"K%1-14\" has no file \"Sights/K%1-14.spt\": ")
                  .arg(shown),
    };
    if (inFileNames)
        expected << QStringLiteral(
                        "\nSights/Old%1.spt: note: no record names the sight \"Old%1\": ")
                        .arg(shown)
                 << QStringLiteral("\nSpare%1.txt: note: countries.txt names no country "
                                   "\"Spare%1\": ")
                        .arg(shown);
    for (const QString& line : std::as_const(expected))
        QVERIFY2(printed.contains(line), qPrintable(printed));
    // Nothing raw: each line a finding or the summary.
    static const QRegularExpression form(
        QStringLiteral("^[^ ]+: (error|warning|note): |^[0-9]+ countr(y|ies), "));
    const QStringList lines = printed.split(u'\n');
    QCOMPARE(lines.last(), QString());
    for (const QString& line : lines.first(lines.size() - 1))
        QVERIFY2(form.match(line).hasMatch(), qPrintable(printed));
    for (const QChar c : written) {
        // Line ends stand only between lines, which the form of each has told.
        const char16_t u = c.unicode();
        const bool invisible = (u >= 0x200B && u <= 0x200F) || u == 0x061C || u == 0xFEFF;
        const bool shownAsIs = u == u'\n' || (u >= 0x20 && u != 0x7F && (u < 0x80 || u >= 0xA0) &&
                                              u < 0x2028 && !invisible);
        QVERIFY2(shownAsIs || !printed.contains(c), qPrintable(printed));
    }

    // zrv-check's own errors quote its arguments the same way.
    if (!inFileNames)
        return;
    QProcess nowhere;
    nowhere.start(QStringLiteral(ZRV_CHECK),
                  {catalogue.dataFolder() + QStringLiteral("/no") + written});
    QVERIFY(nowhere.waitForFinished(30000));
    const QString errors = QString::fromUtf8(nowhere.readAllStandardError());
    QCOMPARE(
        errors,
        QStringLiteral("zrv-check: no such folder: %1/no%2\n").arg(catalogue.dataFolder(), shown));
}

void TestCheck::namesPrintedAsWritten_data()
{
    AddAwkwardNameRows();
}

// Findings that put a name beside a number or another name, as zrv-check prints them.
void TestCheck::namesPrintedAsWritten()
{
    QFETCH(QString, name);
    TestCatalogue catalogue;
    FillClean(catalogue);
    const QByteArray record = name.toUtf8() + ",1941," + name.toUtf8() + "\r\n";
    catalogue.write(QStringLiteral("RAF.txt"), name.toUtf8() + ",1940," + name.toUtf8() +
                                                   "\r\nSpitfire,1940,GM2\r\n" + record + record);

    QProcess check;
    check.start(QStringLiteral(ZRV_CHECK), {catalogue.dataFolder()});
    QVERIFY(check.waitForFinished(30000));
    const QString printed = QString::fromUtf8(check.readAllStandardOutput());
    const QString quoted = u'"' + name + u'"';
    const QString expected[] = {
        QStringLiteral("RAF.txt:3:1: warning: fighter ") + quoted +
            QStringLiteral(" is listed twice: its records are split by another fighter's (its "
                           "first run starts at line 1)\n"),
        QStringLiteral("RAF.txt:4:1: warning: a second record for ") + quoted +
            QStringLiteral(" in \"1941\" is never used: the one at line 3 comes first\n"),
        QStringLiteral(": error: sight ") + quoted + QStringLiteral(" has no file \"Sights/") +
            name +
            QStringLiteral(".spt\": Load Gunsight would end ZRV with \"ZRV has to close\"\n"),
    };
    for (const QString& line : expected)
        QVERIFY2(printed.contains(line), qPrintable(printed));
}

void TestCheck::findingsThatCannotBePrintedWholeFail_data()
{
    QTest::addColumn<QString>("into"); // "full", "limit" or "pipe"
    QTest::newRow("a full disk, made real by /dev/full") << "full";
    // Set before the checker starts, with the signal such a write raises at its default.
    QTest::newRow("a file size limit smaller than the findings") << "limit";
    // zrv-check | head -1: head reads the first line and goes, SIGPIPE at its default, while
    // the report is longer than the pipe holds.
    QTest::newRow("a pipe its reader closes, as head -1 does") << "pipe";
}

// The findings cut short would pass for a shorter list.
void TestCheck::findingsThatCannotBePrintedWholeFail()
{
    QFETCH(QString, into);
    if (into == u"full" && !QFileInfo::exists(QStringLiteral("/dev/full")))
        SKIP_OR_FAIL_UNDER_CI("no /dev/full here");
    TestCatalogue catalogue;
    FillClean(catalogue);
    // Findings past the limit: twenty sights without their files.
    QByteArray records;
    for (int i = 0; i < 20; ++i)
        records +=
            "Spitfire " + QByteArray::number(i) + ",1940,Lost " + QByteArray::number(i) + "\r\n";
    catalogue.write(QStringLiteral("RAF.txt"), records);
    // Past what a pipe holds: a note on each of 3,000 files that nothing uses.
    if (into == u"pipe")
        for (int i = 0; i < 3000; ++i)
            catalogue.write(QStringLiteral("Spare %1.txt").arg(i), "A,1940,B\r\n");
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QProcess check;
    QProcess head;
    if (into == u"pipe") {
        check.setStandardOutputProcess(&head);
        head.start(QStringLiteral("head"), {QStringLiteral("-1")});
        QVERIFY(head.waitForStarted());
    } else {
        check.setStandardOutputFile(into == u"limit" ? dir.filePath(QStringLiteral("findings.txt"))
                                                     : QStringLiteral("/dev/full"));
    }
    check.setChildProcessModifier([into] {
        std::signal(into == u"limit" ? SIGXFSZ : SIGPIPE, SIG_DFL);
        if (into == u"limit") {
            const rlimit limit{512, 512};
            setrlimit(RLIMIT_FSIZE, &limit);
        }
    });
    check.start(QStringLiteral(ZRV_CHECK), {catalogue.dataFolder()});
    QVERIFY(check.waitForFinished(30000));
    QCOMPARE(check.exitStatus(), QProcess::NormalExit);
    QCOMPARE(check.exitCode(), 2);
    QVERIFY(
        check.readAllStandardError().startsWith("zrv-check: the findings could not be printed"));
    if (into == u"pipe") {
        QVERIFY(head.waitForFinished(30000));
        QVERIFY(head.readAllStandardOutput().startsWith("RAF.txt:1:"));
    }
}

// Every name of this pack is found only by ignoring letter case, the Sights folder's and a
// subfolder's too, so that each lookup needs a folder's listing; zrv-check, run as an author
// runs it, lists each folder once for all of them, and the unused-file notes take the same.
void TestCheck::eachFolderListedOnceARun()
{
#ifndef ZRV_COUNT_LISTINGS
    SKIP_OR_FAIL_UNDER_CI(QStringLiteral("the folders listed are counted by a library loaded "
                                         "first, which is made only on Unix"));
#else
    TestCatalogue catalogue;
    catalogue.write(QStringLiteral("countries.txt"), "raf\r\nvvs\r\n");
    catalogue.write(QStringLiteral("years.txt"), "1940\r\n1941\r\n");
    catalogue.writePicture(QStringLiteral("NOPIC.BMP"), Sample::NopicColour);
    QByteArray records;
    for (int i = 0; i < 30; ++i) {
        const QByteArray sight = "Sight " + QByteArray::number(i);
        records += "Spitfire " + QByteArray::number(i) + ",1940," + sight + "\r\n";
        catalogue.write(QStringLiteral("SIGHTS/") + QString::fromLatin1(sight.toUpper()) + ".spt",
                        "SPT");
        catalogue.writePicture(QStringLiteral("SIGHTS/") + QString::fromLatin1(sight.toLower()) +
                                   ".bmp",
                               Sample::Gm2Colour);
    }
    catalogue.write(QStringLiteral("RAF.TXT"), records + "Hurricane,1941,old\\gm2\r\n");
    catalogue.write(QStringLiteral("Vvs.txt"), "Yak-1,1941,old/GM2\r\n");
    catalogue.write(QStringLiteral("SIGHTS/OLD/GM2.SPT"), "SPT");
    catalogue.writePicture(QStringLiteral("SIGHTS/OLD/GM2.BMP"), Sample::Gm2Colour);
    catalogue.write(QStringLiteral("SIGHTS/Spare.spt"), "SPT");
    catalogue.write(QStringLiteral("Spare.txt"), "Yak-1,1941,GM2\r\n");

    QTemporaryDir scratch;
    QVERIFY(scratch.isValid());
    const QString log = scratch.filePath(QStringLiteral("listings.log"));
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("LD_PRELOAD"), QStringLiteral(ZRV_COUNT_LISTINGS));
    environment.insert(QStringLiteral("ZRV_LISTINGS_LOG"), log);
    // A sanitizer's runtime would refuse to come after the counting library.
    environment.insert(QStringLiteral("ASAN_OPTIONS"),
                       environment.value(QStringLiteral("ASAN_OPTIONS")) +
                           QStringLiteral(":verify_asan_link_order=0"));
    QProcess check;
    check.setProcessEnvironment(environment);
    check.start(QStringLiteral(ZRV_CHECK), {catalogue.dataFolder()});
    QVERIFY(check.waitForFinished(30000));
    const QString printed = QString::fromUtf8(check.readAllStandardOutput());
    QVERIFY2(check.exitStatus() == QProcess::NormalExit && check.exitCode() == 0,
             qPrintable(printed + QString::fromUtf8(check.readAllStandardError())));
    // Every file found, and the notes of the files that nothing names.
    QVERIFY2(printed.contains(QStringLiteral("\"Sights/Sight 0.spt\" is found as "
                                             "\"SIGHTS/SIGHT 0.spt\"")) &&
                 printed.contains(QStringLiteral("found as \"SIGHTS/OLD/GM2.BMP\"")) &&
                 printed.contains(QStringLiteral("SIGHTS/Spare.spt: note: ")) &&
                 printed.contains(QStringLiteral("Spare.txt: note: ")),
             qPrintable(printed));

    QFile listed(log);
    QVERIFY2(listed.open(QIODevice::ReadOnly), "no folder was listed");
    QMap<QString, int> times;
    for (const QByteArray& line : listed.readAll().split('\n'))
        if (!line.isEmpty())
            ++times[QDir::cleanPath(QFile::decodeName(line))];
    const QString sights = QDir::cleanPath(catalogue.dataFolder() + QStringLiteral("/SIGHTS"));
    QVERIFY2(times.value(sights) == 1 && times.value(sights + QStringLiteral("/OLD")) == 1 &&
                 times.value(QDir::cleanPath(catalogue.dataFolder())) == 1,
             qPrintable(QStringList(times.keys()).join(u'\n')));
    for (auto folder = times.cbegin(); folder != times.cend(); ++folder)
        QVERIFY2(folder.value() == 1,
                 qPrintable(QStringLiteral("%1 listed %2 times").arg(folder.key()).arg(*folder)));
#endif
}

// The links and names of a pack as zrv-check, the program, judges them for the user who runs
// it, by the window's own lookup: a link out of the catalogue is an error whoever made it (the
// user running it included), one that stays inside is fine, and a file of several names is an
// error for root, whom ZRV never lets read one.
void TestCheck::linksJudgedAsTheWindowJudgesThem_data()
{
    QTest::addColumn<QString>("fixture");
    QTest::addColumn<QString>("error"); // what the sight's error says; "" for none

    QTest::newRow("the user's own link out of the catalogue") << "link out"
                                                              << "leads out of the catalogue";
    QTest::newRow("the user's own link out from the top") << "absolute link out"
                                                          << "leads out of the catalogue";
    QTest::newRow("a link that stays inside") << "link inside"
                                              << "";
    QTest::newRow("a link from the top back into the catalogue") << "absolute link inside"
                                                                 << "";
    QTest::newRow("a second name of the user's own file")
        << "hard link" << (::geteuid() == 0 ? "hard links" : "");
}

void TestCheck::linksJudgedAsTheWindowJudgesThem()
{
    QFETCH(QString, fixture);
    QFETCH(QString, error);
    TestCatalogue catalogue;
    FillClean(catalogue);
    QTemporaryDir elsewhere;
    const QString outside = elsewhere.filePath(QStringLiteral("GM2.spt"));
    WriteFileOrFail(outside, "SPT GM2");
    const QString gm2 = catalogue.dataFolder() + QStringLiteral("/Sights/GM2.spt");
    const QString other = catalogue.write(QStringLiteral("Sights/Other/GM2.spt"), "SPT GM2");
    QVERIFY(QFile::remove(gm2));
    const QString real = QFileInfo(catalogue.dataFolder()).canonicalFilePath();
    if (fixture == u"link out")
        QVERIFY(QFile::link(
            QDir(catalogue.dataFolder() + QStringLiteral("/Sights")).relativeFilePath(outside),
            gm2));
    else if (fixture == u"absolute link out")
        QVERIFY(QFile::link(outside, gm2));
    else if (fixture == u"link inside")
        QVERIFY(QFile::link(QStringLiteral("Other/GM2.spt"), gm2));
    else if (fixture == u"absolute link inside")
        QVERIFY(QFile::link(real + QStringLiteral("/Sights/Other/GM2.spt"), gm2));
    else
        QVERIFY(::link(QFile::encodeName(other).constData(), QFile::encodeName(gm2).constData()) ==
                0);

    QProcess check;
    check.start(QStringLiteral(ZRV_CHECK), {catalogue.dataFolder()});
    QVERIFY(check.waitForFinished(30000));
    QCOMPARE(check.exitStatus(), QProcess::NormalExit);
    const QString printed = QString::fromUtf8(check.readAllStandardOutput());
    const QString sightError = QStringLiteral("error: sight \"GM2\"");
    if (error.isEmpty()) {
        QVERIFY2(!printed.contains(sightError), qPrintable(printed));
        QCOMPARE(check.exitCode(), 0);
        return;
    }
    QVERIFY2(printed.contains(sightError), qPrintable(printed));
    QVERIFY2(printed.contains(error), qPrintable(printed));
    QVERIFY(check.exitCode() != 0);
}

void TestCheck::memoryThatRunsOutIsReported_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QByteArray>("line"); // "%1": the line's number, each line a name of its own
    QTest::newRow("countries.txt of a million countries")
        << "countries.txt" << QByteArray("Country %1\r\n");
    QTest::newRow("a country file of a million fighters")
        << "RAF.txt" << QByteArray("Spitfire %1,1940,GM2\r\n");
}

// Files just under the size the readers take, each name in them a name of its own, checked
// in less address space than their names need: the allocation that fails ends zrv-check with
// a word and status 2, never with a signal, wherever it fails.
void TestCheck::memoryThatRunsOutIsReported()
{
#ifdef ZRV_SANITIZE
    QSKIP("AddressSanitizer reserves more address space than any limit that makes memory run out "
          "allows");
#endif
    QFETCH(QString, file);
    QFETCH(QByteArray, line);
    TestCatalogue catalogue;
    FillClean(catalogue);
    QByteArray content;
    for (qint64 i = 0;; ++i) {
        const QByteArray next = QByteArray(line).replace("%1", QByteArray::number(i));
        if (content.size() + next.size() > FieldReader::MaxFileSize)
            break;
        content += next;
    }
    catalogue.write(file, content);

    // Enough to start and to check the clean catalogue, not to keep a million names.
    const rlim_t addressSpace = 120 << 20;
    const auto limited = [addressSpace] {
        const rlimit limit{addressSpace, addressSpace};
        setrlimit(RLIMIT_AS, &limit);
    };
    QProcess clean;
    TestCatalogue small;
    FillClean(small);
    clean.setChildProcessModifier(limited);
    clean.start(QStringLiteral(ZRV_CHECK), {small.dataFolder()});
    QVERIFY(clean.waitForFinished(30000));
    QCOMPARE(clean.exitStatus(), QProcess::NormalExit);
    QCOMPARE(clean.exitCode(), 0);

    QProcess check;
    check.setChildProcessModifier(limited);
    check.start(QStringLiteral(ZRV_CHECK), {catalogue.dataFolder()});
    QVERIFY(check.waitForFinished(60000));
    QCOMPARE(check.exitStatus(), QProcess::NormalExit);
    QCOMPARE(check.exitCode(), 2);
    QCOMPARE(check.readAllStandardError(),
             QByteArray("zrv-check: the memory ran out while checking the catalogue\n"));
}

QTEST_MAIN(TestCheck)
#include "tst_check.moc"
