#include "DialogRecorder.h"
#include "FormProbe.h"
#include "SampleCatalogue.h"

#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QTest>

// Whatever lies in the catalogue folder, each choice ends in the message made for it or in a
// fatal report that names the file, and the simulator's folder changes only by an install.
class TestBrokenCatalogues : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void endsInItsMessage_data();
    void endsInItsMessage();

private:
    std::unique_ptr<TestCatalogue> catalogue_;
};

using Files =
    QMap<QString, QByteArray>; // path below the catalogue folder: content, or null to remove
Q_DECLARE_METATYPE(Files)

namespace
{
const QByteArray OldGunsight = "the player's own gunsight";

// A 10 MB line: one record after another, never a line end until the last.
QByteArray tenMegabyteLine()
{
    QByteArray line;
    const QByteArray record = "Spitfire,1939,GM2,";
    line.reserve(10 * 1024 * 1024 + 64);
    while (line.size() < 10 * 1024 * 1024)
        line += record;
    return line + "Spitfire,1940,GM2\r\n";
}

QByteArray everyByte()
{
    QByteArray bytes;
    for (int i = 0; i < 256; ++i)
        bytes.append(char(i));
    return bytes;
}
} // namespace

void TestBrokenCatalogues::init()
{
    catalogue_ = std::make_unique<TestCatalogue>();
    Sample::Fill(*catalogue_);
    WriteFileOrFail(catalogue_->gunsightTarget(), OldGunsight);
}

void TestBrokenCatalogues::cleanup()
{
    DeleteAllForms();
    catalogue_.reset();
}

void TestBrokenCatalogues::endsInItsMessage_data()
{
    QTest::addColumn<Files>("files");
    QTest::addColumn<QStringList>("road");     // country, fighter, year, "install"
    QTest::addColumn<QStringList>("messages"); // the boxes that are not fatal, in order
    QTest::addColumn<QString>("fatal");        // a file name the fatal report names, or empty
    QTest::addColumn<QString>("installed");    // the sight installed, or empty

    const QByteArray null;
    const QStringList spitfire1940 = {"RAF", "Spitfire", "1940", "install"};
    const QString corrupted = QStringLiteral("Country file may be corrupted!");

    QTest::newRow("no countries.txt")
        << Files{{"countries.txt", null}} << QStringList{} << QStringList{} << "countries.txt"
        << "";
    QTest::newRow("no years.txt") << Files{{"years.txt", null}} << QStringList{} << QStringList{}
                                  << "years.txt"
                                  << "";
    QTest::newRow("empty list files")
        << Files{{"countries.txt", ""}, {"years.txt", ""}} << QStringList{} << QStringList{} << ""
        << "";
    QTest::newRow("empty country file")
        << Files{{"RAF.txt", ""}} << QStringList{"RAF"} << QStringList{} << ""
        << "";
    QTest::newRow("country without its file")
        << Files{} << QStringList{"Missing"} << QStringList{"Country file not found!"} << ""
        << "";
    QTest::newRow("unterminated quote")
        << Files{{"RAF.txt", "Spitfire,1940,\"GM2\r\nHurricane,1940,GM2\r\n"}} << QStringList{"RAF"}
        << QStringList{corrupted} << ""
        << "";
    QTest::newRow("record cut short")
        << Files{} << QStringList{"Damaged"} << QStringList{corrupted} << ""
        << "";
    QTest::newRow("binary garbage") << Files{{"RAF.txt", everyByte() + everyByte()}}
                                    << QStringList{"RAF"} << QStringList{corrupted} << ""
                                    << "";
    QTest::newRow("NUL bytes inside names")
        << Files{{"RAF.txt", QByteArray("Spit\0fire,1940,GM2\r\n", 20)}}
        << QStringList{"RAF", QStringLiteral("Spit") + QChar(0) + "fire", "1940", "install"}
        << QStringList{} << ""
        << "GM2";
    QTest::newRow("a 10 MB line") << Files{{"RAF.txt", tenMegabyteLine()}} << spitfire1940
                                  << QStringList{} << ""
                                  << "GM2";
    QTest::newRow("a 10 MB name") << Files{{"RAF.txt",
                                            QByteArray(10 * 1024 * 1024, 'x') + ",1940,GM2\r\n"}}
                                  << QStringList{"RAF", QString(10 * 1024 * 1024, u'x'), "1940",
                                                 "install"}
                                  << QStringList{} << ""
                                  << "GM2";
    QTest::newRow("trailing blank lines") << Files{{"RAF.txt", "Spitfire,1940,GM2\r\n\r\n\r\n"}}
                                          << spitfire1940 << QStringList{} << ""
                                          << "GM2";
    QTest::newRow("country name leading out of the folder")
        << Files{{"countries.txt", "../Elsewhere\r\n"}} << QStringList{"../Elsewhere"}
        << QStringList{"Country file not found!"} << ""
        << "";
    QTest::newRow("sight name leading out of the folder")
        << Files{{"RAF.txt", "Spitfire,1940,../../escape\r\n"}} << spitfire1940 << QStringList{}
        << "escape.spt"
        << "";
    QTest::newRow("no Sights folder")
        << Files{{"Sights", null}} << QStringList{"RAF", "Hurricane", "1939", "install"}
        << QStringList{} << "GM2.spt"
        << "";
    QTest::newRow("preview that is no picture")
        << Files{} << QStringList{"Luftwaffe", "Bf 109", "1940", "install"} << QStringList{} << ""
        << "Broken";
    QTest::newRow("no Nopic.bmp when a preview is missing")
        << Files{{"Nopic.bmp", null}} << QStringList{"RAF", "Spitfire", "1941", "install"}
        << QStringList{} << "Nopic.bmp"
        << "";
    QTest::newRow("Nopic.bmp that is no picture")
        << Files{{"Nopic.bmp", "not a picture"}} << QStringList{"RAF", "Spitfire", "1941"}
        << QStringList{} << "Nopic.bmp"
        << "";
    QTest::newRow("sight without its .spt")
        << Files{{"Sights/GM2.spt", null}} << QStringList{"RAF", "Hurricane", "1939", "install"}
        << QStringList{} << "GM2.spt"
        << "";
}

void TestBrokenCatalogues::endsInItsMessage()
{
    QFETCH(Files, files);
    QFETCH(QStringList, road);
    QFETCH(QString, fatal);
    QFETCH(QString, installed);
    for (auto file = files.cbegin(); file != files.cend(); ++file) {
        const QString path = catalogue_->dataFolder() + u'/' + file.key();
        if (file.value().isNull())
            QVERIFY(QFileInfo(path).isDir() ? QDir(path).removeRecursively() : QFile::remove(path));
        else
            catalogue_->write(file.key(), file.value());
    }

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

    QStringList messages = dialogs.texts();
    if (!fatal.isEmpty()) {
        QCOMPARE(dialogs.fatalExits(), 1);
        const QString report = messages.takeLast();
        QVERIFY2(report.contains(fatal), qPrintable(report));
    } else {
        QCOMPARE(dialogs.fatalExits(), 0);
    }
    QTEST(messages, "messages");

    QCOMPARE(catalogue_->simFolderEntries(), QStringList{"gunsight.spt"});
    QFile target(catalogue_->gunsightTarget());
    QVERIFY(target.open(QIODevice::ReadOnly));
    QCOMPARE(target.readAll(), installed.isEmpty() ? OldGunsight : Sample::SightContent(installed));
}

QTEST_MAIN(TestBrokenCatalogues)
#include "tst_broken_catalogues.moc"
