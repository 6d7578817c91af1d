#include "BrokenCatalogues.h"
#include "DialogRecorder.h"
#include "FormProbe.h"
#include "SampleCatalogue.h"

#include <QDir>
#include <QFile>
#include <QLabel>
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

using Broken::Files;
Q_DECLARE_METATYPE(Files)

namespace
{
const QByteArray OldGunsight = "the player's own gunsight";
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
    QTest::addColumn<QString>("problem");      // what the fatal report says, or empty
    QTest::addColumn<QString>("target");       // the gunsight file's name afterwards
    QTest::addColumn<QString>("preview");      // the picture shown for the year, or empty
    for (const Broken::Catalogue& c : Broken::Catalogues())
        QTest::newRow(c.name) << c.files << c.road << c.messages << c.fatal << c.installed
                              << c.problem << c.target << c.preview;
}

void TestBrokenCatalogues::endsInItsMessage()
{
    QFETCH(Files, files);
    QFETCH(QStringList, road);
    QFETCH(QString, fatal);
    QFETCH(QString, installed);
    QFETCH(QString, problem);
    QFETCH(QString, target);
    QFETCH(QString, preview);
    QVERIFY(Broken::Apply(*catalogue_, files));
    const QStringList simFolder = catalogue_->simFolderEntries();

    DialogRecorder dialogs;
    auto* form = new Form1;
    form->Form_Load();
    const char* const lists[] = {"Combo1", "Combo2", "Combo3"};
    QRgb shown = 0;
    for (int step = 0; step < road.size() && dialogs.fatalExits() == 0; ++step) {
        if (road.at(step) == u"install")
            QTest::mouseClick(ControlOf<QPushButton>(form, "Command1"), Qt::LeftButton);
        else
            Pick(form, lists[step], road.at(step));
        if (step == 2 && dialogs.fatalExits() == 0) {
            const QPixmap picture = ControlOf<QLabel>(form, "Image1")->pixmap();
            shown = picture.isNull() ? 0 : picture.toImage().pixel(0, 0);
        }
    }
    if (!preview.isEmpty()) {
        QVERIFY2(preview == u"GM2" || preview == u"Nopic.bmp", qPrintable(preview));
        QCOMPARE(shown, preview == u"GM2" ? Sample::Gm2Colour : Sample::NopicColour);
    }

    QStringList messages = dialogs.texts();
    if (!fatal.isEmpty()) {
        QCOMPARE(dialogs.fatalExits(), 1);
        const QString report = messages.takeLast();
        QVERIFY2(report.contains(fatal), qPrintable(report));
        QVERIFY2(report.contains(problem), qPrintable(report));
    } else {
        QCOMPARE(dialogs.fatalExits(), 0);
    }
    QTEST(messages, "messages");

    // One gunsight file, under the name it had.
    QCOMPARE(catalogue_->simFolderEntries(), simFolder);
    QVERIFY2(simFolder.contains(target), qPrintable(simFolder.join(u' ')));
    QFile gunsight(catalogue_->simFolder() + u'/' + target);
    QVERIFY(gunsight.open(QIODevice::ReadOnly));
    QCOMPARE(gunsight.readAll(),
             installed.isEmpty() ? OldGunsight : Sample::SightContent(installed));
}

QTEST_MAIN(TestBrokenCatalogues)
#include "tst_broken_catalogues.moc"
