#include "BrokenCatalogues.h"
#include "CatalogueCheck.h"
#include "FileFailure.h"
#include "PictureCheck.h"
#include "PreviewPicture.h"
#include "SampleCatalogue.h"

#include <QBuffer>
#include <QImage>
#include <QProcess>
#include <QTest>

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
    void picturesAsTheWindowReadsThem_data();
    void picturesAsTheWindowReadsThem();
    void repeatedFindingsAreCountedNotKept();
    void exitStatus_data();
    void exitStatus();
};

using Broken::Files;
Q_DECLARE_METATYPE(Files)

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

QByteArray Picture(const char* format, QImage::Format pixels = QImage::Format_RGB32)
{
    QImage picture(8, 8, pixels);
    picture.fill(Qt::red);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!picture.save(&buffer, format))
        qFatal("cannot make a %s picture", format);
    return bytes;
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
    row("no countries.txt", {{"countries.txt", null}}, {"error countries.txt"});
    row("no years.txt", {{"years.txt", null}}, {"error years.txt"});
    row("countries.txt with an open quote", {{"countries.txt", "RAF\r\n\"VVS\r\n"}},
        {"error countries.txt:2"});
    row("country without its file", {{"countries.txt", "RAF\r\nVVS\r\n"}},
        {"error countries.txt:2"}, "\"VVS.txt\"");
    row("country file in another letter case",
        {{"countries.txt", "RAF\r\nvvs\r\n"}, {"VVS.txt", "Yak-1,1941,GM2\r\n"}},
        {"error countries.txt:2", "note VVS.txt"}, "there is \"VVS.txt\"");
    row("record cut short", {{"RAF.txt", "Spitfire,1940,GM2\r\nHurricane,1940\r\n"}},
        {"error RAF.txt:2"}, "Country file may be corrupted!");
    row("open quote in a country file",
        {{"RAF.txt", "Spitfire,1940,GM2\r\nSpitfire,\"1941,GM2\r\n"}}, {"error RAF.txt:2"},
        "no closing quote");
    row("sight without its .spt",
        {{"RAF.txt", "Spitfire,1940,GM2\r\nSpitfire,1941,K-14\r\n"},
         {"Sights/K-14.bmp", Picture("BMP")}},
        {"error RAF.txt:2"}, "\"Sights/K-14.spt\"");
    row("sight in another letter case", {{"RAF.txt", "Spitfire,1940,GM2\r\nSpitfire,1941,gm2\r\n"}},
        {"error RAF.txt:2", "warning RAF.txt:2"}, "there is \"GM2.spt\"");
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
    row("sight name with a path separator",
        {{"RAF.txt", "Spitfire,1940,GM2\r\nSpitfire,1941,old/GM2\r\n"},
         {"Sights/old/GM2.spt", "SPT"},
         {"Sights/old/GM2.bmp", Picture("BMP")}},
        {"warning RAF.txt:2"}, "path separator");
    // Found by fuzzing: printed as they are, its line ends broke the finding into three lines.
    row("sight name with line ends, printed on one line",
        {{"RAF.txt", "Spitfire,1940,GM2\r\nSpitfire,1941,\"K\r\n14\"\r\n"}},
        {"warning RAF.txt:2", "error RAF.txt:2", "warning RAF.txt:2"},
        "sight \"K\\r\\n14\" has no file \"Sights/K\\r\\n14.spt\"");
    row("sight name with ..",
        {{"RAF.txt", "Spitfire,1940,GM2\r\nSpitfire,1941,GM2..old\r\n"},
         {"Sights/GM2..old.spt", "SPT"},
         {"Sights/GM2..old.bmp", Picture("BMP")}},
        {"warning RAF.txt:2"}, "\"..\"");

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
    // Found by fuzzing: the byte's line was the field's, not the one the quoted line end began.
    row("byte Windows-1252 leaves undefined after a quoted line end",
        {{"RAF.txt", "\"Spit\r\nfire \x8D\",1940,GM2\r\n"}}, {"note RAF.txt:2"}, "RAF.txt:2:6:");
    row("the same character in a UTF-8 file", {{"RAF.txt", "Spitfire \xC2\x8D,1940,GM2\r\n"}}, {});
    row("country file no country names", {{"VVS.txt", "Yak-1,1941,GM2\r\n"}}, {"note VVS.txt"});
    row("sight file no record names", {{"Sights/Old.spt", "SPT"}, {"Sights/Old.bmp", "BMP"}},
        {"note Sights/Old.bmp", "note Sights/Old.spt"});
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
    QTest::addColumn<QString>("file"); // the file the window's message or fatal report is about
    for (const Broken::Catalogue& c : Broken::Catalogues()) {
        if (!c.fatal.isEmpty())
            QTest::newRow(c.name) << c.files << c.fatal;
        else if (!c.messages.isEmpty())
            QTest::newRow(c.name) << c.files << c.road.first() + QStringLiteral(".txt");
    }
}

// The window's table of broken catalogues, run through the checker: wherever a player meets
// a message or a fatal report, the checker has an error about the same file.
void TestCheck::errorWhereTheWindowFails()
{
    QFETCH(Files, files);
    QFETCH(QString, file);
    TestCatalogue catalogue;
    Sample::Fill(catalogue);
    QVERIFY(Broken::Apply(catalogue, files));

    const CheckResult result = CheckCatalogue(catalogue.dataFolder());
    const auto& found = result.findings.kept();
    const bool named = std::any_of(found.cbegin(), found.cend(), [&](const Finding& f) {
        return f.severity == Severity::Error && (f.file == file || f.text.contains(file));
    });
    QVERIFY2(named, qPrintable(Everything(result.findings)));
}

void TestCheck::picturesAsTheWindowReadsThem_data()
{
    QTest::addColumn<QByteArray>("content"); // null: no file
    const QByteArray bitmap = Picture("BMP");
    QTest::newRow("bitmap") << bitmap;
    QTest::newRow("bitmap of one bit") << Picture("BMP", QImage::Format_Mono);
    QTest::newRow("PNG named .bmp") << Picture("PNG");
    QTest::newRow("bitmap cut off in its pixels") << bitmap.left(bitmap.size() / 2);
    QTest::newRow("bitmap cut off in its header") << bitmap.left(20);
    QTest::newRow("bitmap of no width") << QByteArray(bitmap).replace(18, 4, QByteArray(4, '\0'));
    QTest::newRow("bitmap of 7 bits") << QByteArray(bitmap).replace(28, 2, "\x07\x00");
    QTest::newRow("text") << QByteArray("BM this is not a picture");
    QTest::newRow("empty file") << QByteArray("");
    QTest::newRow("no file") << QByteArray();
}

// The checker has no image readers of its own; it must still judge a picture as they do.
void TestCheck::picturesAsTheWindowReadsThem()
{
    QFETCH(QByteArray, content);
    TestCatalogue catalogue;
    const QString path = catalogue.dataFolder() + QStringLiteral("/picture.bmp");
    if (!content.isNull())
        catalogue.write(QStringLiteral("picture.bmp"), content);

    PictureState window = PictureState::Readable;
    try {
        ReadPreviewPicture(path);
    } catch (const FileFailure& failure) {
        window = failure.isFileNotFound() ? PictureState::Missing : PictureState::Unreadable;
    }
    QCOMPARE(CheckPicture(path), window);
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

    QProcess check;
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

QTEST_MAIN(TestCheck)
#include "tst_check.moc"
