/*
 * Drives the form as a user would, picking a country in Combo1, a fighter in Combo2 and a year in
 * Combo3, and checks what each step leaves visible, selected and focused. The form reads its lists
 * and pictures from a sample catalogue on disk that is made anew for each test, so a test may
 * remove files from it. A DialogRecorder answers the message boxes with the buttons it was given
 * and keeps the requests; the tests that expect a box create it before the form. Fatal errors are
 * counted by it too, so a test can go on and look at the form afterwards.
 */
#include "DialogRecorder.h"
#include "FormProbe.h"
#include "SampleCatalogue.h"

#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

// Choosing a country, a fighter and a year, and the preview of the sight found.
class TestForm1Choices : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test calls init() before and cleanup() after each test function, and around each row of a
    // test that has data; neither counts as a test.
    void init();
    void cleanup();

    void countryListsItsFighters();
    void missingOrDamagedCountryFile_data();
    void missingOrDamagedCountryFile();
    void cancelKeepsTheCountryListUsable();
    void secondCountryReplacesTheFightersOnly();
    void typingAnEntryChoosesNothing();
    void fighterRevealsTheYears();

    void yearShowsThePreview_data();
    void yearShowsThePreview();
    void yearWithoutRecord_data();
    void yearWithoutRecord();
    void noMatchLeavesAnEarlierMatchAlone();
    void countryFileGoneAfterTheChoiceIsFatal();
    void missingPlaceholderIsFatal();

private:
    Form1* load();
    Form1* chooseYear(const QString& country, const QString& fighter, const QString& year);
    QRgb previewColour() const;
    std::unique_ptr<TestCatalogue> catalogue_;
    // The form of the running test, or null before load(). chooseYear() reuses a form it finds
    // here, so cleanup() must clear the pointer once the forms are deleted.
    Form1* form_ = nullptr;
};

// The catalogue is filled here, before a test calls load(), because Form_Load() needs the files in
// place.
void TestForm1Choices::init()
{
    catalogue_ = std::make_unique<TestCatalogue>();
    Sample::Fill(*catalogue_);
}

// Runs after a failed test as well. The forms go first, while the catalogue they read from still
// exists.
void TestForm1Choices::cleanup()
{
    DeleteAllForms();
    form_ = nullptr;
    catalogue_.reset();
}

Form1* TestForm1Choices::load()
{
    form_ = new Form1;
    form_->Form_Load();
    return form_;
}

// Loads a form if the test has none yet, then picks in the order the form reveals its lists. A box
// raised on the way is left for the caller's recorder.
Form1* TestForm1Choices::chooseYear(const QString& country, const QString& fighter,
                                    const QString& year)
{
    Form1* form = form_ ? form_ : load();
    Pick(form, "Combo1", country);
    Pick(form, "Combo2", fighter);
    Pick(form, "Combo3", year);
    return form;
}

// Takes the top left pixel for the whole picture, which is enough to tell the sample pictures
// apart by colour. Without a picture it gives 0 rather than reading a pixel from an empty image.
QRgb TestForm1Choices::previewColour() const
{
    const QPixmap picture = ControlOf<QLabel>(form_, "Image1")->pixmap();
    return picture.isNull() ? 0 : picture.toImage().pixel(0, 0);
}

void TestForm1Choices::countryListsItsFighters()
{
    DialogRecorder dialogs;
    Form1* form = load();
    Pick(form, "Combo1", QStringLiteral("RAF"));
    QCOMPARE(form->selection().CurrentCountry, QStringLiteral("RAF"));
    QCOMPARE(EntriesOf(form, "Combo2"), (QStringList{"Hurricane", "Spitfire"}));
    // The fighters are listed but none is chosen yet, so the box shows no text.
    QCOMPARE(ControlOf<QComboBox>(form, "Combo2")->currentText(), QString());
    QCOMPARE(VisibleControls(form), Sorted(StartControls + QStringList{"Frame2", "Combo2"}));
    QVERIFY(dialogs.requests().isEmpty());
}

void TestForm1Choices::missingOrDamagedCountryFile_data()
{
    QTest::addColumn<QString>("country");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QStringList>("fighters");
    QTest::newRow("missing") << "Missing"
                             << "Country file not found!" << QStringList{};
    QTest::newRow("last record cut short")
        << "Damaged"
        << "Country file may be corrupted!" << QStringList{"Bf 110"};
}

// Both rows end in the same box and the same visible controls; they differ in the text and in the
// fighters read. The recorder answers OK.
void TestForm1Choices::missingOrDamagedCountryFile()
{
    QFETCH(QString, country);
    DialogRecorder dialogs({QMessageBox::Ok});
    Form1* form = load();
    Pick(form, "Combo1", country);

    QCOMPARE(dialogs.requests().size(), 1);
    const MessageRequest& box = dialogs.requests().first();
    QTEST(box.text, "message");
    QCOMPARE(box.title, QStringLiteral("ZRV"));
    QCOMPARE(box.icon, QMessageBox::Critical);
    QCOMPARE(box.buttons, QMessageBox::Ok | QMessageBox::Cancel);
    QCOMPARE(box.defaultButton, QMessageBox::Ok);
    QCOMPARE(dialogs.fatalExits(), 0);
    // The fighters read before the damage are listed, but the fighter frame stays hidden;
    // OK takes the country frame away and leaves the user at Reset.
    QTEST(EntriesOf(form, "Combo2"), "fighters");
    QCOMPARE(VisibleControls(form), Sorted({"Label1", "Command3", "Label3"}));
    QCOMPARE(FocusedControl(form), QStringLiteral("Command3"));
}

// Unlike OK, Cancel leaves the start controls as they were, so another country can be picked in
// the same form.
void TestForm1Choices::cancelKeepsTheCountryListUsable()
{
    DialogRecorder dialogs({QMessageBox::Cancel});
    Form1* form = load();
    Pick(form, "Combo1", QStringLiteral("Missing"));
    QCOMPARE(dialogs.texts(), QStringList{"Country file not found!"});
    QCOMPARE(VisibleControls(form), Sorted(StartControls));

    Pick(form, "Combo1", QStringLiteral("Luftwaffe"));
    // Still the one box from the missing country: the second pick raised none.
    QCOMPARE(dialogs.requests().size(), 1);
    QCOMPARE(EntriesOf(form, "Combo2"), QStringList{"Bf 109"});
    QCOMPARE(VisibleControls(form), Sorted(StartControls + QStringList{"Frame2", "Combo2"}));
}

// Picking another country refills Combo2 but resets nothing further on: the visible controls, the
// fighter and the sight remain those of the first country.
void TestForm1Choices::secondCountryReplacesTheFightersOnly()
{
    DialogRecorder dialogs;
    Form1* form =
        chooseYear(QStringLiteral("RAF"), QStringLiteral("Hurricane"), QStringLiteral("1939"));
    const QStringList shown = VisibleControls(form);
    QVERIFY(shown.contains(QStringLiteral("Command1")));

    Pick(form, "Combo1", QStringLiteral("Luftwaffe"));
    QCOMPARE(EntriesOf(form, "Combo2"), QStringList{"Bf 109"});
    QCOMPARE(VisibleControls(form), shown);
    QCOMPARE(form->selection().CurrentFighter, QStringLiteral("Hurricane"));
    QCOMPARE(form->selection().CurrentSight, QStringLiteral("GM2"));

    // The old fighter is looked up in the new country's file, and is not there.
    Pick(form, "Combo3", QStringLiteral("1939"));
    QCOMPARE(dialogs.texts(), QStringList{"No plane/year match found!"});
}

void TestForm1Choices::typingAnEntryChoosesNothing()
{
    DialogRecorder dialogs;
    Form1* form = load();
    // Focus moves only within an active window, and the steps below rely on Combo1 losing and
    // regaining it.
    form->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(form));
    auto* countries = ControlOf<QComboBox>(form, "Combo1");
    QTest::keyClicks(countries->lineEdit(), QStringLiteral("Luftwaffe"));
    // Return, and then the loss of focus, are the moments at which an editable combo box may take
    // typed text for a choice. Neither may change the selection here.
    QTest::keyClick(countries->lineEdit(), Qt::Key_Return);
    ControlOf(form, "Command3")->setFocus();
    QVERIFY(form->selection().CurrentCountry.isEmpty());
    QCOMPARE(VisibleControls(form), Sorted(StartControls));

    // The arrow keys pick, and the entry picked is the list's, not the typed text.
    countries->setFocus();
    // Down gives RAF although "Luftwaffe" was typed, which shows that the typed text did not move
    // the list's own position.
    QTest::keyClick(countries, Qt::Key_Down);
    QCOMPARE(form->selection().CurrentCountry, QStringLiteral("RAF"));
    QCOMPARE(EntriesOf(form, "Combo2"), (QStringList{"Hurricane", "Spitfire"}));
}

// A fighter reveals the year frame and its list, but neither the preview nor Command1, which wait
// for a year.
void TestForm1Choices::fighterRevealsTheYears()
{
    Form1* form = load();
    Pick(form, "Combo1", QStringLiteral("RAF"));
    Pick(form, "Combo2", QStringLiteral("Spitfire"));
    QCOMPARE(form->selection().CurrentFighter, QStringLiteral("Spitfire"));
    QCOMPARE(VisibleControls(form),
             Sorted(StartControls + QStringList{"Frame2", "Combo2", "Frame3", "Combo3"}));
}

void TestForm1Choices::yearShowsThePreview_data()
{
    QTest::addColumn<QString>("country");
    QTest::addColumn<QString>("fighter");
    QTest::addColumn<QString>("year");
    QTest::addColumn<QString>("sight");
    QTest::addColumn<QRgb>("colour");
    QTest::newRow("preview") << "RAF"
                             << "Hurricane"
                             << "1940"
                             << "GM2" << Sample::Gm2Colour;
    // The selection keeps the name as recorded, " MkII" with its space; the space is dropped only
    // when the picture's file name is built.
    QTest::newRow("leading spaces dropped from the file name") << "RAF"
                                                               << "Spitfire"
                                                               << "1940"
                                                               << " MkII" << Sample::MkIIColour;
    // The first record wins. Its sight has no picture, so the placeholder's colour is expected,
    // and the sight's name is kept all the same.
    QTest::newRow("first of two records, its preview missing")
        << "RAF"
        << "Spitfire"
        << "1941"
        << "NoPreview" << Sample::NopicColour;
    // An unreadable picture is treated like a missing one: the placeholder appears and no box is
    // raised.
    QTest::newRow("preview that is no picture") << "Luftwaffe"
                                                << "Bf 109"
                                                << "1940"
                                                << "Broken" << Sample::NopicColour;
}

// A year with a record adds the preview and Command1 to the visible controls, and moves the focus
// to Command1.
void TestForm1Choices::yearShowsThePreview()
{
    QFETCH(QString, sight);
    QFETCH(QRgb, colour);
    DialogRecorder dialogs;
    QFETCH(QString, country);
    QFETCH(QString, fighter);
    QFETCH(QString, year);
    Form1* form = chooseYear(country, fighter, year);

    QVERIFY(dialogs.requests().isEmpty());
    QCOMPARE(form->selection().CurrentYear, year);
    QCOMPARE(form->selection().CurrentSight, sight);
    QCOMPARE(previewColour(), colour);
    QVERIFY(ControlOf<QLabel>(form, "Image1")->hasScaledContents());
    QCOMPARE(VisibleControls(form),
             Sorted(StartControls +
                    QStringList{"Frame2", "Combo2", "Frame3", "Combo3", "Image1", "Command1"}));
    QCOMPARE(FocusedControl(form), QStringLiteral("Command1"));
}

void TestForm1Choices::yearWithoutRecord_data()
{
    // The button the recorder answers with; the other column is the control that must have the
    // focus afterwards.
    QTest::addColumn<QMessageBox::StandardButton>("answer");
    QTest::addColumn<QString>("focus");
    QTest::newRow("OK goes to Reset") << QMessageBox::Ok << "Command3";
    QTest::newRow("Cancel stays") << QMessageBox::Cancel << "Combo3";
}

void TestForm1Choices::yearWithoutRecord()
{
    QFETCH(QMessageBox::StandardButton, answer);
    DialogRecorder dialogs({answer});
    Form1* form = load();
    Pick(form, "Combo1", QStringLiteral("RAF"));
    Pick(form, "Combo2", QStringLiteral("Hurricane"));
    // The focus is put on the year list first, so that the Cancel row can tell whether it stayed
    // there.
    ControlOf(form, "Combo3")->setFocus();
    Pick(form, "Combo3", QStringLiteral("1941"));

    QCOMPARE(dialogs.texts(), QStringList{"No plane/year match found!"});
    QCOMPARE(dialogs.requests().first().buttons, QMessageBox::Ok | QMessageBox::Cancel);
    // The year is stored even though no record matches it, while the sight stays empty because
    // nothing was matched before.
    QCOMPARE(form->selection().CurrentYear, QStringLiteral("1941"));
    QVERIFY(form->selection().CurrentSight.isEmpty());
    QVERIFY(!VisibleControls(form).contains(QStringLiteral("Image1")));
    QTEST(FocusedControl(form), "focus");
}

// Goes through three years on one form: Spitfire 1940 shows the MkII picture, Hurricane 1939
// replaces it with GM2, and Hurricane 1941 has no record.
void TestForm1Choices::noMatchLeavesAnEarlierMatchAlone()
{
    DialogRecorder dialogs;
    Form1* form =
        chooseYear(QStringLiteral("RAF"), QStringLiteral("Spitfire"), QStringLiteral("1940"));
    QCOMPARE(previewColour(), Sample::MkIIColour);
    const QStringList shown = VisibleControls(form);

    // Another year re-reads the file and replaces the preview...
    Pick(form, "Combo2", QStringLiteral("Hurricane"));
    Pick(form, "Combo3", QStringLiteral("1939"));
    QCOMPARE(previewColour(), Sample::Gm2Colour);
    QCOMPARE(form->selection().CurrentSight, QStringLiteral("GM2"));

    // ...one without a record leaves the preview and the sight as they were.
    Pick(form, "Combo3", QStringLiteral("1941"));
    QCOMPARE(dialogs.texts(), QStringList{"No plane/year match found!"});
    QCOMPARE(previewColour(), Sample::Gm2Colour);
    QCOMPARE(form->selection().CurrentSight, QStringLiteral("GM2"));
    // Command1 therefore stays visible along with the GM2 preview, though the year last picked has
    // no sight.
    QCOMPARE(VisibleControls(form), shown);
}

// The country file is read again when a year is picked, so removing it after the fighter was
// chosen is noticed. At that point it is fatal, whereas a file missing when the country is picked
// brings a box with OK and Cancel.
void TestForm1Choices::countryFileGoneAfterTheChoiceIsFatal()
{
    DialogRecorder dialogs;
    Form1* form = load();
    Pick(form, "Combo1", QStringLiteral("RAF"));
    Pick(form, "Combo2", QStringLiteral("Hurricane"));
    catalogue_->remove(QStringLiteral("RAF.txt"));
    Pick(form, "Combo3", QStringLiteral("1939"));

    QCOMPARE(dialogs.fatalExits(), 1);
    QCOMPARE(dialogs.requests().size(), 1);
    const QString report = dialogs.requests().first().text;
    // The report must name the file by its full path, written with the system's own separators,
    // and give the reason.
    QVERIFY2(report.contains(QDir::toNativeSeparators(catalogue_->dataFolder() + "/RAF.txt")),
             qPrintable(report));
    QVERIFY2(report.contains(QStringLiteral("does not exist")), qPrintable(report));
}

// Spitfire 1941 leads to a sight without a picture, so the form falls back on Nopic.bmp, which has
// just been removed. With no further picture to fall back on, the error is fatal and Command1 is
// not revealed.
void TestForm1Choices::missingPlaceholderIsFatal()
{
    DialogRecorder dialogs;
    catalogue_->remove(QStringLiteral("Nopic.bmp"));
    chooseYear(QStringLiteral("RAF"), QStringLiteral("Spitfire"), QStringLiteral("1941"));
    QCOMPARE(dialogs.fatalExits(), 1);
    const QString report = dialogs.requests().first().text;
    QVERIFY2(report.contains(QStringLiteral("Nopic.bmp")), qPrintable(report));
    QVERIFY(!VisibleControls(form_).contains(QStringLiteral("Command1")));
}

// Widgets need a QApplication, which this macro creates before the tests run.
QTEST_MAIN(TestForm1Choices)
#include "tst_form1_choices.moc"
