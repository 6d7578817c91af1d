/*
 * Checks how comma-separated records of fighter, year and sight are turned into a list of fighters
 * or searched for one sight, and how failures are reported. ReadFighterList returns a failure
 * beside the fighters read before it, FindSight throws a FileFailure, and CountryFileNotFound
 * sorts failure codes between two messages. For the reading tests, fixture() writes a row's bytes
 * into the temporary directory that init() has made, and the path it returns goes to the reader.
 */
#include "CountryFile.h"
#include "TestCatalogue.h"

#include <QTemporaryDir>
#include <QTest>

class TestCountryFile : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void listsFighters_data();
    void listsFighters();
    void findsSight_data();
    void findsSight();
    void findSightPassesFailuresOn_data();
    void findSightPassesFailuresOn();
    void countryFileNotFound_data();
    void countryFileNotFound();

private:
    QString fixture(const QByteArray& content);
    // Assigning a new one in init() destroys the old one, which removes its directory and files
    // from disk.
    std::unique_ptr<QTemporaryDir> dir_;
};

void TestCountryFile::init()
{
    dir_ = std::make_unique<QTemporaryDir>();
    QVERIFY(dir_->isValid());
}

// Needs dir_ to be set by init(). The file name is fixed, so a row works with one file at a time.
// Content is given as bytes because the rows choose their own line ends and quotes.
QString TestCountryFile::fixture(const QByteArray& content)
{
    const QString path = dir_->filePath(QStringLiteral("RAF.txt"));
    WriteFileOrFail(path, content);
    return path;
}

namespace
{
// Shared by both reading tests. The quotes in the last record keep the comma inside the name, and
// those around " MkII" keep its leading space. Spitfire has two records for 1941, so their order
// matters to the search.
const QByteArray Raf = "Hurricane,1939,GM2\r\n"
                       "Hurricane,1940,GM2\r\n"
                       "Spitfire,1940,GM2\r\n"
                       "Spitfire,1941,\" MkII\"\r\n"
                       "Spitfire,1941,Shadowed\r\n"
                       "\"Mustang, P-51D\",1944,K-14\r\n";
}

void TestCountryFile::listsFighters_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QStringList>("fighters");
    QTest::addColumn<int>("failure"); // 0: none

    // Six records give three names: two of Hurricane, three of Spitfire and one Mustang.
    QTest::newRow("runs collapsed")
        << Raf << QStringList{"Hurricane", "Spitfire", "Mustang, P-51D"} << 0;
    // A name is compared with the one just before it, not with the whole list: the last A follows
    // B and is listed again.
    QTest::newRow("a split run is listed once per run")
        << QByteArray("A,1939,x\r\nB,1939,y\r\nA,1940,z\r\n") << QStringList{"A", "B", "A"} << 0;
    QTest::newRow("names compared with their case")
        << QByteArray("Spitfire,1939,x\r\nSPITFIRE,1940,y\r\n")
        << QStringList{"Spitfire", "SPITFIRE"} << 0;
    // A leading empty name counts as no change, as if an empty name had come before the first
    // record. In the next row the empty name follows A, differs from it and is listed.
    QTest::newRow("a first record without a fighter adds nothing")
        << QByteArray(",1939,x\r\nA,1940,y\r\n") << QStringList{"A"} << 0;
    QTest::newRow("an empty fighter after another is listed")
        << QByteArray("A,1939,x\r\n,1940,y\r\n") << QStringList{"A", ""} << 0;
    QTest::newRow("LF line ends and a trailing blank line")
        << QByteArray("A,1939,x\nB,1939,y\n\n") << QStringList{"A", "B"} << 0;
    QTest::newRow("empty file") << QByteArray() << QStringList{} << 0;
    // C has a name and a year but no third field. A fighter is listed only once its whole record
    // is read, so C is left out while A and B stay.
    QTest::newRow("last record without its sight fails after the earlier fighters")
        << QByteArray("A,1939,x\r\nB,1939,y\r\nC,1940\r\n") << QStringList{"A", "B"}
        << int(FailureCode::InputPastEndOfFile);
    // The open quote takes in the line end and runs to the end of the file, so B's record never
    // completes.
    QTest::newRow("unterminated quote fails")
        << QByteArray("A,1939,x\r\nB,1939,\"y\r\n") << QStringList{"A"}
        << int(FailureCode::InputPastEndOfFile);
}

void TestCountryFile::listsFighters()
{
    QFETCH(QByteArray, content);
    QFETCH(int, failure);
    const FighterList list = ReadFighterList(FileToRead::givenPath(fixture(content)));
    // QTEST fetches the expected column itself, which is why only the other two are fetched above.
    QTEST(list.fighters, "fighters");
    // Zero stands for no failure, so a code with the value 0 could not be told from success here.
    QCOMPARE(list.failure ? int(list.failure->code()) : 0, failure);
}

void TestCountryFile::findsSight_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("fighter");
    QTest::addColumn<QString>("year");
    QTest::addColumn<QString>("sight"); // null: no match

    QTest::newRow("match") << Raf << "Hurricane"
                           << "1940"
                           << "GM2";
    // Two records match Spitfire and 1941; the earlier one gives " MkII", and "Shadowed" is never
    // returned.
    QTest::newRow("sight as read, leading spaces in quotes kept") << Raf << "Spitfire"
                                                                  << "1941"
                                                                  << " MkII";
    QTest::newRow("quoted fighter with a comma") << Raf << "Mustang, P-51D"
                                                 << "1944"
                                                 << "K-14";
    QTest::newRow("year without a record") << Raf << "Hurricane"
                                           << "1941" << QString();
    QTest::newRow("fighter of another country") << Raf << "Bf 109"
                                                << "1940" << QString();
    QTest::newRow("case matters") << Raf << "spitfire"
                                  << "1940" << QString();
    QTest::newRow("no trimming of the choice") << Raf << "Spitfire "
                                               << "1940" << QString();
    // Nothing after the first match is read, so damage after it does no harm.
    QTest::newRow("first match wins, the rest unread")
        << QByteArray("A,1939,first\r\nA,1939,second\r\nB,\"broken") << "A"
        << "1939"
        << "first";
}

void TestCountryFile::findsSight()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, fighter);
    QFETCH(QString, year);
    QFETCH(QString, sight);
    const std::optional<QString> found =
        FindSight(FileToRead::givenPath(fixture(content)), fighter, year);
    // Tests for null, not for empty: a row expecting a record with an empty sight would have to
    // give "" rather than QString().
    QCOMPARE(found.has_value(), !sight.isNull());
    if (found)
        QCOMPARE(*found, sight);
}

void TestCountryFile::findSightPassesFailuresOn_data()
{
    QTest::addColumn<QByteArray>("content"); // null: no file
    QTest::addColumn<int>("code");
    QTest::newRow("missing file") << QByteArray() << int(FailureCode::FileNotFound);
    QTest::newRow("cut short before a match")
        << QByteArray("A,1939,x\r\nB,1940\r\n") << int(FailureCode::InputPastEndOfFile);
}

void TestCountryFile::findSightPassesFailuresOn()
{
    QFETCH(QByteArray, content);
    // Only a null QByteArray means no file; an empty one that is not null would still be written
    // as an empty file.
    const QString path =
        content.isNull() ? dir_->filePath(QStringLiteral("missing.txt")) : fixture(content);
    try {
        // The choice must match no complete record. In the cut-short row, A is passed over and B's
        // record ends after 1940, so the search meets the end of the file before any match.
        FindSight(FileToRead::givenPath(path), QStringLiteral("B"), QStringLiteral("1941"));
        // Reached only when nothing was thrown; it ends the test as failed.
        QFAIL("no failure");
    } catch (const FileFailure& failure) {
        QTEST(int(failure.code()), "code");
        QCOMPARE(failure.path(), path);
    }
}

// Lets FailureCode be a column type of its own, where the tables above cast it to int. It has to
// stand at global scope and before the first addColumn<FailureCode>.
Q_DECLARE_METATYPE(FailureCode)

void TestCountryFile::countryFileNotFound_data()
{
    QTest::addColumn<FailureCode>("code");
    QTest::addColumn<bool>("notFound"); // else "Country file may be corrupted!"
    // The first three codes count as not found, since the name leads to no file that may be used;
    // the other five mean that a file was there but could not be read properly.
    QTest::newRow("no such file") << FailureCode::FileNotFound << true;
    QTest::newRow("a name leading out, or absolute") << FailureCode::BadFileName << true;
    QTest::newRow("another user's link, or one leading out") << FailureCode::UntrustedLink << true;
    QTest::newRow("cut short") << FailureCode::InputPastEndOfFile << false;
    QTest::newRow("no regular file, or several in other letter cases")
        << FailureCode::PathFileAccessError << false;
    QTest::newRow("may not be read") << FailureCode::PermissionDenied << false;
    QTest::newRow("a read that failed") << FailureCode::DeviceIOError << false;
    QTest::newRow("past the size read") << FailureCode::FileTooLarge << false;
}

// Which message choosing a country gives for the failure of its file, the window's and the
// checker's alike.
void TestCountryFile::countryFileNotFound()
{
    QFETCH(FailureCode, code);
    // Built by hand, with no file touched. Role, path and reason stay the same in each row, so
    // only the code can change the answer.
    const FileFailure failure(code, FileRole::CountryFile, QStringLiteral("RAF.txt"),
                              QStringLiteral("why"));
    QTEST(CountryFileNotFound(failure), "notFound");
}

// No application object is created, as these tests use files and strings but no widgets or event
// loop.
QTEST_APPLESS_MAIN(TestCountryFile)
#include "tst_countryfile.moc"
