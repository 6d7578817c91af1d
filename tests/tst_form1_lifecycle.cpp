/*
 * Drives the real window through start-up, Reset and EXIT, with a fresh catalogue of two list
 * files for each test. The files are written before the window is loaded, because Form_Load reads
 * them, and a test that needs other contents changes them before loading or before Reset. Controls
 * are found by object name, and hidden ones are shown first where a test has to click or focus
 * them. DialogRecorder notes message boxes and fatal exits, so a failed start can be checked and
 * the test goes on.
 */
#include "DialogRecorder.h"
#include "FormProbe.h"
#include "TestCatalogue.h"

#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QWindow>

// Start-up, Reset and EXIT of the window.
class TestForm1Lifecycle : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void startsWithOnlyTheFirstChoice();
    void placesControls_data();
    void placesControls();
    void captionsFitTheirControls();
    void tabsThroughListsAndButtons();
    void readsBothListsInFileOrder();
    void missingListEndsTheProgram_data();
    void missingListEndsTheProgram();
    void resetRebuildsTheWindowAndRereadsTheLists();
    void exitEndsTheEventLoop();
    void maximizedWindowCentresItsControls_data();
    void maximizedWindowCentresItsControls();

private:
    Form1* load();
    std::unique_ptr<TestCatalogue> catalogue_;
};

namespace
{
// The "e" after \xE9 is written as \x65 because a hex escape takes in every hex digit that
// follows, and a plain "e" would be read as part of it. The single byte E9 has to come out as "é",
// and the quotes must not reach the list.
const QByteArray Countries = "RAF\r\nLuftwaffe\r\n\"Arm\xE9\x65 de l'Air\"\r\n";
const QByteArray Years = "1939\r\n1940\r\n1941\r\n";
} // namespace

void TestForm1Lifecycle::init()
{
    catalogue_ = std::make_unique<TestCatalogue>();
    catalogue_->write(QStringLiteral("countries.txt"), Countries);
    catalogue_->write(QStringLiteral("years.txt"), Years);
}

// Runs after a failed test too, so no window is left over for the next one. The windows go before
// the catalogue they were loaded from.
void TestForm1Lifecycle::cleanup()
{
    DeleteAllForms();
    catalogue_.reset();
}

// The caller does not delete the window; DeleteAllForms in cleanup does.
Form1* TestForm1Lifecycle::load()
{
    auto* form = new Form1;
    form->Form_Load();
    return form;
}

void TestForm1Lifecycle::startsWithOnlyTheFirstChoice()
{
    Form1* form = load();
    QVERIFY(form->isVisible());
    QCOMPARE(form->windowTitle(), QStringLiteral("  ZRV "));
    QVERIFY(!form->windowIcon().isNull());
    QCOMPARE(VisibleControls(form), Sorted(StartControls));
    // Keyboard focus may be on a widget inside the combo box, so the two focus widgets are
    // compared instead of the box itself. Two nulls would also match, which the next check rules
    // out.
    QCOMPARE(ControlOf(form, "Combo1")->focusWidget(), form->focusWidget());
    QVERIFY(form->focusWidget() != nullptr);
    QCOMPARE(ControlOf<QLabel>(form, "Label2")->text(), QString());
    // The lists are filled by now, but no entry may be chosen yet.
    for (const char* list : {"Combo1", "Combo3"})
        QCOMPARE(ControlOf<QComboBox>(form, list)->currentText(), QString());
}

void TestForm1Lifecycle::placesControls_data()
{
    // Left, top, width and height in twips, at 15 twips to a pixel.
    QTest::addColumn<QString>("name");
    QTest::addColumn<QRect>("twips");
    QTest::addColumn<QString>("caption");
    // A null caption becomes a null QString and "" an empty one. placesControls tells them apart:
    // null skips the check of a label's text, "" demands that it be empty.
    auto row = [](const char* name, int l, int t, int w, int h, const char* caption) {
        QTest::newRow(name) << QString::fromLatin1(name) << QRect(l, t, w, h)
                            << QString::fromUtf8(caption);
    };
    row("Label1", 2880, 45, 2850, 285, "Select the plane you'll fly:");
    row("Frame1", 270, 405, 3705, 2400, "AIR FORCE / COUNTRY:");
    row("Combo1", 135, 225, 3390, 315, "");
    row("Frame2", 4275, 405, 3570, 2445, "FIGHTER:");
    row("Combo2", 270, 225, 3030, 315, "");
    row("Frame3", 270, 3060, 1815, 1950, "YEAR: ");
    row("Combo3", 135, 270, 1545, 315, "");
    row("Image1", 2295, 3285, 1500, 1500, "");
    row("Command1", 5355, 3105, 1545, 555, "Load Gunsight");
    row("Label2", 4365, 3870, 3525, 375, "");
    row("Command2", 5355, 4455, 1545, 510, "EXIT");
    row("Command3", 2475, 4905, 1185, 555, "Reset");
    row("Label3", 6300, 5130, 1635, 285, nullptr);
}

void TestForm1Lifecycle::placesControls()
{
    QFETCH(QString, name);
    QFETCH(QRect, twips);
    QFETCH(QString, caption);
    Form1* form = load();
    QCOMPARE(form->size(), QSize(541, 367));
    // Equal limits give the window its one size.
    QCOMPARE(form->minimumSize(), form->maximumSize());

    const QWidget* control = ControlOf(form, name);
    // Positions count from the parent, so a list's are inside its frame. Combo1's 135, 225, 3390,
    // 315 twips become 9, 15, 226, 21 pixels; every value in the table divides by 15 with nothing
    // left over.
    QCOMPARE(control->geometry(),
             QRect(twips.x() / 15, twips.y() / 15, twips.width() / 15, twips.height() / 15));
    if (auto* label = qobject_cast<const QLabel*>(control); label && !caption.isNull())
        QCOMPARE(label->text(), caption);
    if (auto* button = qobject_cast<const QPushButton*>(control))
        QCOMPARE(button->text(), caption);
    if (auto* frame = qobject_cast<const QGroupBox*>(control))
        QCOMPARE(frame->title(), caption);

    // No two controls of the same container overlap.
    for (const QWidget* other :
         control->parentWidget()->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
        if (other != control && !other->objectName().isEmpty())
            QVERIFY2(!other->geometry().intersects(control->geometry()),
                     qPrintable(other->objectName()));
}

void TestForm1Lifecycle::captionsFitTheirControls()
{
    Form1* form = load();
    for (const char* name : {"Label1", "Label3", "Command1", "Command2", "Command3"}) {
        const QWidget* control = ControlOf(form, name);
        const QString text = qobject_cast<const QLabel*>(control)
                                 ? qobject_cast<const QLabel*>(control)->text()
                                 : qobject_cast<const QPushButton*>(control)->text();
        // QFontInfo tells which font is really in use, so a substitute for a missing family is
        // noticed.
        QCOMPARE(QFontInfo(control->font()).family(), QStringLiteral("Liberation Sans"));
        const QFontMetrics metrics(control->font());
        // At least 4 pixels of the width must stay free.
        QVERIFY2(metrics.horizontalAdvance(text) <= control->width() - 4, name);
        QVERIFY2(metrics.height() <= control->height(), name);
    }
    const auto* credit = ControlOf<QLabel>(form, "Label3");
    QCOMPARE(credit->palette().color(QPalette::WindowText), QColor(0, 0, 192));
    QCOMPARE(credit->alignment(), Qt::AlignCenter);
    QVERIFY(credit->font().bold() && credit->font().italic());
    QVERIFY(ControlOf(form, "Command2")->font().italic());
    QVERIFY(ControlOf<QLabel>(form, "Image1")->hasScaledContents());
    QCOMPARE(ControlOf<QLabel>(form, "Label2")->alignment(), Qt::AlignCenter);
    QCOMPARE(ControlOf<QLabel>(form, "Label2")->frameShape(), QFrame::Box);

    // Lists carry their frames' captions for screen readers.
    QCOMPARE(ControlOf(form, "Combo1")->accessibleName(), QStringLiteral("AIR FORCE / COUNTRY"));
    QCOMPARE(ControlOf(form, "Combo2")->accessibleName(), QStringLiteral("FIGHTER"));
    QCOMPARE(ControlOf(form, "Combo3")->accessibleName(), QStringLiteral("YEAR"));
}

void TestForm1Lifecycle::tabsThroughListsAndButtons()
{
    Form1* form = load();
    // A hidden control cannot take the focus, and not all of them are visible at the start.
    for (const QString& name : AllControls)
        ControlOf(form, name)->show();
    form->activateWindow();
    // QApplication::focusWidget() is null until the window is active.
    QVERIFY(QTest::qWaitForWindowActive(form));

    const QStringList order = {"Combo2", "Command1", "Combo1", "Combo3", "Command2", "Command3"};
    ControlOf(form, "Combo2")->setFocus();
    QStringList visited;
    // One stop more than there are names: the seventh must be Combo2 again, which shows that the
    // tab order closes into a ring.
    for (int i = 0; i < order.size() + 1; ++i) {
        QWidget* focused = QApplication::focusWidget();
        // Focus may be on a part of a control, so this climbs to the nearest named one. If there
        // is none it ends at null and the check below fails.
        while (focused && !order.contains(focused->objectName()))
            focused = focused->parentWidget();
        QVERIFY(focused);
        visited << focused->objectName();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    }
    QCOMPARE(visited, order + QStringList{"Combo2"});
}

void TestForm1Lifecycle::readsBothListsInFileOrder()
{
    Form1* form = load();
    QCOMPARE(EntriesOf(form, "Combo1"),
             (QStringList{"RAF", "Luftwaffe", QStringLiteral("Armée de l'Air")}));
    QCOMPARE(EntriesOf(form, "Combo3"), (QStringList{"1939", "1940", "1941"}));
    QVERIFY(EntriesOf(form, "Combo2").isEmpty());
    const FolderLayout& folders = form->selection().folders;
    QCOMPARE(folders.DataFolder, QDir::toNativeSeparators(catalogue_->dataFolder()));
    QCOMPARE(folders.SimFolder,
             QDir::toNativeSeparators(catalogue_->simFolder()) + QDir::separator());
}

void TestForm1Lifecycle::missingListEndsTheProgram_data()
{
    QTest::addColumn<QString>("missing");
    QTest::addColumn<QStringList>("countries");
    QTest::addColumn<QString>("advice");
    // The countries are read first, so a missing years.txt still leaves them in Combo1, while a
    // missing countries.txt leaves both lists empty, though years.txt is there.
    QTest::newRow("years.txt") << "years.txt"
                               << QStringList{"RAF", "Luftwaffe", QStringLiteral("Armée de l'Air")}
                               << "catalogue folder";
    QTest::newRow("countries.txt") << "countries.txt" << QStringList{} << "catalogue folder";
}

void TestForm1Lifecycle::missingListEndsTheProgram()
{
    QFETCH(QString, missing);
    QFETCH(QString, advice);
    catalogue_->remove(missing);
    // Must exist before the window loads, since the report is made during loading.
    DialogRecorder dialogs;
    Form1* form = load();

    QCOMPARE(dialogs.fatalExits(), 1);
    QVERIFY(dialogs.lastExitStatus() != 0);
    QCOMPARE(dialogs.requests().size(), 1);
    const MessageRequest& report = dialogs.requests().first();
    QCOMPARE(report.icon, QMessageBox::Critical);
    QCOMPARE(report.parent, form);
    QVERIFY2(
        report.text.contains(QDir::toNativeSeparators(catalogue_->dataFolder() + u'/' + missing)),
        qPrintable(report.text));
    QVERIFY2(report.text.contains(QStringLiteral("does not exist")), qPrintable(report.text));
    QVERIFY2(report.text.contains(advice), qPrintable(report.text));
    // The window was on screen, and its lists hold what was read before the failure.
    QVERIFY(form->isVisible());
    QTEST(EntriesOf(form, "Combo1"), "countries");
    QVERIFY(EntriesOf(form, "Combo3").isEmpty());
}

void TestForm1Lifecycle::resetRebuildsTheWindowAndRereadsTheLists()
{
    // QPointer turns null when the window is destroyed, which is how the test sees that Reset
    // deleted it. It must not be used as a window after the click.
    QPointer<Form1> first = load();
    // Leaves traces that a rebuilt window must not show: every control visible, and a plane in
    // Combo2.
    for (const QString& name : AllControls)
        ControlOf(first, name)->show();
    ControlOf<QComboBox>(first, "Combo2")->addItem(QStringLiteral("Spitfire I"));
    // The new contents can appear only if Reset reads the files again.
    catalogue_->write(QStringLiteral("countries.txt"), "VVS\r\n");
    catalogue_->write(QStringLiteral("years.txt"), "1945\r\n");

    QTest::mouseClick(ControlOf<QPushButton>(first, "Command3"), Qt::LeftButton);

    Form1* second = ShownForm();
    QVERIFY(first.isNull());
    QVERIFY(second);
    QCOMPARE(VisibleControls(second), Sorted(StartControls));
    QCOMPARE(EntriesOf(second, "Combo1"), QStringList{"VVS"});
    QCOMPARE(EntriesOf(second, "Combo3"), QStringList{"1945"});
    QVERIFY(EntriesOf(second, "Combo2").isEmpty());
}

void TestForm1Lifecycle::exitEndsTheEventLoop()
{
    Form1* form = load();
    ControlOf(form, "Command2")->show();
    bool clicked = false;
    // The timer fires once exec() is running. A request to exit made before that would not end the
    // loop.
    QTimer::singleShot(0, form, [&] {
        clicked = true;
        QTest::mouseClick(ControlOf<QPushButton>(form, "Command2"), Qt::LeftButton);
    });
    QTimer watchdog;
    watchdog.setSingleShot(true);
    // If EXIT does not end the loop, this does after 10 seconds, and the status 99 fails the
    // comparison with 0.
    connect(&watchdog, &QTimer::timeout, [] { QCoreApplication::exit(99); });
    watchdog.start(10000);
    QCOMPARE(QCoreApplication::exec(), 0);
    QVERIFY(clicked);
}

void TestForm1Lifecycle::maximizedWindowCentresItsControls_data()
{
    QTest::addColumn<Qt::WindowState>("state");
    QTest::newRow("maximized") << Qt::WindowMaximized;
    QTest::newRow("full screen") << Qt::WindowFullScreen;
}

// The window has one size, and offers no maximize; made larger all the same (a compositor's
// key, a tiling desktop), it takes the size it is given, its controls in its middle at their
// places to one another, and back in the normal state it has its one size again.
void TestForm1Lifecycle::maximizedWindowCentresItsControls()
{
    QFETCH(Qt::WindowState, state);
    Form1* form = load();
    // The window's handle, used below, exists once the window has been exposed.
    QVERIFY(QTest::qWaitForWindowExposed(form));
    QVERIFY(!(form->windowFlags() & Qt::WindowMaximizeButtonHint));
    QVERIFY(form->windowFlags() & Qt::WindowCloseButtonHint);
    const QSize size(541, 367);
    QCOMPARE(form->maximumSize(), size);
    // Each control's place in the window, those in a frame too.
    const auto placeOf = [form](const QString& name) {
        const QWidget* control = ControlOf(form, name);
        return QRect(control->mapTo(form, QPoint(0, 0)), control->size());
    };
    QMap<QString, QRect> places;
    for (const QString& name : AllControls)
        places.insert(name, placeOf(name));

    // Sets the state on the platform window and not through the widget, as a change from outside
    // would arrive.
    form->windowHandle()->setWindowStates(state);
    // The fixed maximum must be lifted as soon as the state changes, or the resize below would be
    // held to 541 x 367.
    QCOMPARE(form->maximumSize(), QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX));
    // What a compositor configures: the window has no say in it.
    const QSize given(1000, 708);
    form->resize(given);
    QTRY_COMPARE(form->size(), given);
    // Halves are rounded down: (1000 - 541) / 2 = 229 and (708 - 367) / 2 = 170, so every control
    // moves by 229, 170.
    const QPoint middle((given.width() - size.width()) / 2, (given.height() - size.height()) / 2);
    for (const QString& name : AllControls)
        QCOMPARE(placeOf(name), places.value(name).translated(middle));

    form->windowHandle()->setWindowStates(Qt::WindowNoState);
    // The size may come back only after events are handled, so this waits for it. The limits and
    // places are checked once it has.
    QTRY_COMPARE(form->size(), size);
    QCOMPARE(form->minimumSize(), size);
    QCOMPARE(form->maximumSize(), size);
    for (const QString& name : AllControls)
        QCOMPARE(placeOf(name), places.value(name));
}

QTEST_MAIN(TestForm1Lifecycle)
#include "tst_form1_lifecycle.moc"
