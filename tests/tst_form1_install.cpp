/*
 * Clicks through a Form1 as a player would and checks what reaches the simulator folder, the
 * result label and the recorded dialogs. init() fills a new catalogue before the test body runs,
 * the body loads a form from it and choose() works through the three lists, then a click on
 * Command1 installs the sight. installed() reads the gunsight back from disk, so the checks rest
 * on the file and not on the form's own state. The DialogRecorder is created before the form, so
 * messages raised while loading are recorded too.
 */
#include "AwkwardNames.h"
#include "DialogRecorder.h"
#include "FormProbe.h"
#include "SampleCatalogue.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTest>

// "Load Gunsight", its result, and Reset after an installation.
class TestForm1Install : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void installsTheChosenSight();
    void secondSightReplacesTheFirst();
    void yearWithoutMatchLoadsTheEarlierSight();
    void missingSightFileIsFatalAndKeepsTheOldGunsight();
    void resetAfterInstallStartsOver();
    void namesShownAsWritten_data();
    void namesShownAsWritten();

private:
    // The order matters: Combo2 is empty until a country has been picked, so the country must come
    // first.
    void choose(Form1* form, const QString& country, const QString& fighter, const QString& year);
    QByteArray installed() const;
    std::unique_ptr<TestCatalogue> catalogue_;
};

void TestForm1Install::init()
{
    // Tests delete and rewrite catalogue files, so none may inherit the catalogue of the one
    // before.
    catalogue_ = std::make_unique<TestCatalogue>();
    Sample::Fill(*catalogue_);
}

void TestForm1Install::cleanup()
{
    // Forms go before the catalogue whose files they were loaded from. The tests leave deletion to
    // this call because Reset exchanges the form while a test is running.
    DeleteAllForms();
    catalogue_.reset();
}

void TestForm1Install::choose(Form1* form, const QString& country, const QString& fighter,
                              const QString& year)
{
    Pick(form, "Combo1", country);
    Pick(form, "Combo2", fighter);
    Pick(form, "Combo3", year);
}

QByteArray TestForm1Install::installed() const
{
    QFile file(catalogue_->gunsightTarget());
    // The marker keeps a gunsight that cannot be opened apart from an empty one, and shows up as
    // such in a failed comparison.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<none>");
}

void TestForm1Install::installsTheChosenSight()
{
    DialogRecorder dialogs;
    auto* form = new Form1;
    form->Form_Load();
    choose(form, QStringLiteral("RAF"), QStringLiteral("Spitfire"), QStringLiteral("1940"));
    QTest::mouseClick(ControlOf<QPushButton>(form, "Command1"), Qt::LeftButton);

    QVERIFY(dialogs.requests().isEmpty());
    QCOMPARE(installed(), Sample::SightContent(QStringLiteral("MkII")));
    // A single entry also shows that no temporary file stays behind in the simulator folder.
    QCOMPARE(catalogue_->simFolderEntries(), QStringList{"gunsight.spt"});
    // The name as the record gives it, leading space and all.
    QCOMPARE(ControlOf<QLabel>(form, "Label2")->text(), QStringLiteral(" MkII Loaded"));
    QCOMPARE(VisibleControls(form), Sorted(AllControls));
    // The focus has moved on from the clicked Command1.
    QCOMPARE(FocusedControl(form), QStringLiteral("Command2"));
}

void TestForm1Install::secondSightReplacesTheFirst()
{
    DialogRecorder dialogs;
    auto* form = new Form1;
    form->Form_Load();
    choose(form, QStringLiteral("RAF"), QStringLiteral("Hurricane"), QStringLiteral("1939"));
    QTest::mouseClick(ControlOf<QPushButton>(form, "Command1"), Qt::LeftButton);
    QCOMPARE(installed(), Sample::SightContent(QStringLiteral("GM2")));

    // The same form goes on without a Reset, so a new country must lead to a new sight, and its
    // bytes must replace GM2 instead of landing beside it.
    choose(form, QStringLiteral("Luftwaffe"), QStringLiteral("Bf 109"), QStringLiteral("1939"));
    QTest::mouseClick(ControlOf<QPushButton>(form, "Command1"), Qt::LeftButton);
    QCOMPARE(installed(), Sample::SightContent(QStringLiteral("Revi")));
    QCOMPARE(ControlOf<QLabel>(form, "Label2")->text(), QStringLiteral("Revi Loaded"));
    QCOMPARE(catalogue_->simFolderEntries(), QStringList{"gunsight.spt"});
    QVERIFY(dialogs.requests().isEmpty());
}

// After "No plane/year match found!" the year list shows the year without a match, while the
// preview and Load Gunsight stay with the sight shown before, as the README's troubleshooting
// says.
void TestForm1Install::yearWithoutMatchLoadsTheEarlierSight()
{
    DialogRecorder dialogs;
    auto* form = new Form1;
    form->Form_Load();
    choose(form, QStringLiteral("RAF"), QStringLiteral("Hurricane"), QStringLiteral("1939"));
    // Picking just the year leaves country and fighter as they were, which gives Hurricane with
    // 1941.
    Pick(form, "Combo3", QStringLiteral("1941"));
    QCOMPARE(dialogs.texts(), QStringList{"No plane/year match found!"});
    QCOMPARE(ControlOf<QComboBox>(form, "Combo3")->currentText(), QStringLiteral("1941"));

    QTest::mouseClick(ControlOf<QPushButton>(form, "Command1"), Qt::LeftButton);
    QCOMPARE(installed(), Sample::SightContent(QStringLiteral("GM2")));
    QCOMPARE(ControlOf<QLabel>(form, "Label2")->text(), QStringLiteral("GM2 Loaded"));
    // Still one message: the click on Command1 does not raise it a second time.
    QCOMPARE(dialogs.texts(), QStringList{"No plane/year match found!"});
}

void TestForm1Install::missingSightFileIsFatalAndKeepsTheOldGunsight()
{
    // With known bytes in place beforehand, the check of installed() below can tell an untouched
    // gunsight from a truncated or deleted one.
    WriteFileOrFail(catalogue_->gunsightTarget(), "the player's own gunsight");
    // RAF.txt stays as it is, so the record still leads to GM2 although its file is gone.
    catalogue_->remove(QStringLiteral("Sights/GM2.spt"));
    DialogRecorder dialogs;
    auto* form = new Form1;
    form->Form_Load();
    choose(form, QStringLiteral("RAF"), QStringLiteral("Hurricane"), QStringLiteral("1939"));
    QTest::mouseClick(ControlOf<QPushButton>(form, "Command1"), Qt::LeftButton);

    // The recorder counts the fatal exit and the test runs on, which is what allows the checks of
    // the state left behind.
    QCOMPARE(dialogs.fatalExits(), 1);
    const QString report = dialogs.requests().first().text;
    QVERIFY2(
        report.contains(QDir::toNativeSeparators(catalogue_->dataFolder() + "/Sights/GM2.spt")),
        qPrintable(report));
    QVERIFY2(report.contains(QStringLiteral("\"Sights\" folder")), qPrintable(report));
    QCOMPARE(installed(), QByteArray("the player's own gunsight"));
    QCOMPARE(catalogue_->simFolderEntries(), QStringList{"gunsight.spt"});
    // Label2 and Command2 appear after a successful installation, so both must still be hidden
    // here.
    QVERIFY(!ControlOf(form, "Label2")->isVisible());
    QVERIFY(!ControlOf(form, "Command2")->isVisible());
}

void TestForm1Install::resetAfterInstallStartsOver()
{
    DialogRecorder dialogs;
    auto* form = new Form1;
    form->Form_Load();
    choose(form, QStringLiteral("RAF"), QStringLiteral("Hurricane"), QStringLiteral("1939"));
    QTest::mouseClick(ControlOf<QPushButton>(form, "Command1"), Qt::LeftButton);
    QTest::mouseClick(ControlOf<QPushButton>(form, "Command3"), Qt::LeftButton);

    // Reset deletes the form that was clicked, so the old pointer must not be used from here on.
    Form1* fresh = ShownForm();
    QVERIFY(fresh);
    QCOMPARE(VisibleControls(fresh), Sorted(StartControls));
    QCOMPARE(EntriesOf(fresh, "Combo1"), (QStringList{"RAF", "Luftwaffe", "Missing", "Damaged"}));
    QCOMPARE(EntriesOf(fresh, "Combo3"), (QStringList{"1939", "1940", "1941"}));
    // Fighters depend on a country, and the new form has none chosen yet.
    QVERIFY(EntriesOf(fresh, "Combo2").isEmpty());
    QVERIFY(ControlOf<QLabel>(fresh, "Label2")->text().isEmpty());

    // The new form must be fully connected, not just look right, so it has to carry out an
    // installation of its own.
    choose(fresh, QStringLiteral("Luftwaffe"), QStringLiteral("Bf 109"), QStringLiteral("1939"));
    QTest::mouseClick(ControlOf<QPushButton>(fresh, "Command1"), Qt::LeftButton);
    QCOMPARE(installed(), Sample::SightContent(QStringLiteral("Revi")));
    QVERIFY(dialogs.requests().isEmpty());
}

void TestForm1Install::namesShownAsWritten_data()
{
    AddAwkwardNameRows();
}

// A sight's name in the result label and, once its file is gone, in the fatal report.
void TestForm1Install::namesShownAsWritten()
{
    QFETCH(QString, name);
    // The whole country file becomes one record, so the row's name is the sight that Spitfire and
    // 1940 lead to. No space follows the comma, hence none is expected at the start of the label.
    catalogue_->write(QStringLiteral("RAF.txt"), "Spitfire,1940," + name.toUtf8() + "\r\n");
    // write() returns the path of the new file, needed below to delete it and to build the
    // expected report.
    const QString sight = catalogue_->write(QStringLiteral("Sights/") + name + ".spt", "sight");
    DialogRecorder dialogs;
    auto* form = new Form1;
    form->Form_Load();
    choose(form, QStringLiteral("RAF"), QStringLiteral("Spitfire"), QStringLiteral("1940"));
    QTest::mouseClick(ControlOf<QPushButton>(form, "Command1"), Qt::LeftButton);
    const auto* label = ControlOf<QLabel>(form, "Label2");
    QCOMPARE(label->text(), name + QStringLiteral(" Loaded"));
    // With automatic format detection a QLabel could take a name containing tags for rich text and
    // not show it as written.
    QCOMPARE(label->textFormat(), Qt::PlainText);
    QCOMPARE(installed(), QByteArray("sight"));

    QVERIFY(QFile::remove(sight));
    // The choice still stands from the first click, so this one tries the same sight again and
    // finds its file missing.
    QTest::mouseClick(ControlOf<QPushButton>(form, "Command1"), Qt::LeftButton);
    QCOMPARE(dialogs.fatalExits(), 1);
    const QString report = dialogs.texts().last();
    const QString expected = QStringLiteral("File: ") + QDir::toNativeSeparators(sight) +
                             QStringLiteral("\nProblem: the file does not exist (error 53).");
    QVERIFY2(report.contains(expected), qPrintable(report));
    // The bytes from the first click survive the failed second one.
    QCOMPARE(installed(), QByteArray("sight"));
}

QTEST_MAIN(TestForm1Install)
#include "tst_form1_install.moc"
