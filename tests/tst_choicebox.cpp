/*
 * Drives a ChoiceBox with simulated keys and focus changes, then checks what counts as a pick
 * through the activated signal and pickedEntry(). Qt Test runs init() before and cleanup() after
 * each data row, so a row starts with a new, shown box of three entries and leaves nothing to the
 * next. A slot ending in _data fills the table whose columns the slot of the same name fetches by
 * their string names.
 */
#include "ChoiceBox.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>

// Typing into a list's edit field must pick nothing; picking with the keys must.
class TestChoiceBox : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void typedTextPicksNothing_data();
    void typedTextPicksNothing();
    void arrowKeysPick();
    void popupPicks();
    void longNamePickedShowsItsStart_data();
    void longNamePickedShowsItsStart();

private:
    // Parent of the other two widgets, so deleting it deletes them as well.
    QWidget* window_ = nullptr;
    ChoiceBox* box_ = nullptr;
    QLineEdit* other_ = nullptr;
};

void TestChoiceBox::init()
{
    window_ = new QWidget;
    box_ = new ChoiceBox(window_);
    box_->addItems({QStringLiteral("RAF"), QStringLiteral("Luftwaffe"), QStringLiteral("VVS")});
    other_ = new QLineEdit(window_);
    other_->move(0, 40);
    window_->show();
    // Keys and focus need a window that is really on screen; if it is not exposed in time, init()
    // fails and the test row is not run.
    QVERIFY(QTest::qWaitForWindowExposed(window_));
    window_->activateWindow();
    box_->setFocus();
}

void TestChoiceBox::cleanup()
{
    delete window_;
}

void TestChoiceBox::typedTextPicksNothing_data()
{
    QTest::addColumn<QString>("typed");
    // How typing ends: true moves the focus to other_, false presses Return.
    QTest::addColumn<bool>("thenLeave");
    QTest::newRow("matching text, Return") << "Luftwaffe" << false;
    QTest::newRow("matching text, focus leaves") << "Luftwaffe" << true;
    QTest::newRow("prefix, Return") << "Luft" << false;
    QTest::newRow("other text, Return") << "Regia" << false;
}

void TestChoiceBox::typedTextPicksNothing()
{
    QFETCH(QString, typed);
    QFETCH(bool, thenLeave);
    QSignalSpy picks(box_, &QComboBox::activated);
    // Typing has to start from an empty field, or the text would be added to what is there and a
    // matching row would no longer match.
    box_->lineEdit()->clear();
    QTest::keyClicks(box_->lineEdit(), typed);
    if (thenLeave)
        other_->setFocus();
    else
        QTest::keyClick(box_->lineEdit(), Qt::Key_Return);
    QCOMPARE(picks.count(), 0);
    // An editable QComboBox by default inserts unknown text as a new entry on Return, so "Regia"
    // could have made this 4.
    QCOMPARE(box_->count(), 3);
    QCOMPARE(box_->currentIndex(), 0);
    QCOMPARE(box_->pickedEntry(), QStringLiteral("RAF"));
}

void TestChoiceBox::arrowKeysPick()
{
    QSignalSpy picks(box_, &QComboBox::activated);
    QTest::keyClick(box_, Qt::Key_Down);
    QTest::keyClick(box_, Qt::Key_Down);
    QCOMPARE(picks.count(), 2);
    // The first signal argument is the index: two presses go from 0 to 1 to 2, which is "VVS".
    QCOMPARE(picks.last().at(0).toInt(), 2);
    QCOMPARE(box_->pickedEntry(), QStringLiteral("VVS"));
}

void TestChoiceBox::popupPicks()
{
    QSignalSpy picks(box_, &QComboBox::activated);
    box_->showPopup();
    QAbstractItemView* view = box_->view();
    QTRY_VERIFY(view->isVisible());
    const QModelIndex second = view->model()->index(1, 0);
    // This only moves the highlight in the open list; the Return that follows makes the pick.
    view->setCurrentIndex(second);
    QTest::keyClick(view, Qt::Key_Return);
    QCOMPARE(picks.count(), 1);
    QCOMPARE(box_->pickedEntry(), QStringLiteral("Luftwaffe"));
}

void TestChoiceBox::longNamePickedShowsItsStart_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("arrow key") << QStringLiteral("key");
    QTest::newRow("popup") << QStringLiteral("popup");
}

// A name longer than the edit field shows from its start once picked, as a Windows combo box
// shows it; the open list, which cuts it in its middle, has the whole name as its tooltip.
void TestChoiceBox::longNamePickedShowsItsStart()
{
    QFETCH(QString, how);
    const QString name = QStringLiteral("Regia Aeronautica (Italian Royal Air Force, 1923-1946), "
                                        "late production");
    box_->clear();
    box_->appendEntries({QStringLiteral("RAF"), name});
    QCOMPARE(box_->itemData(1, Qt::ToolTipRole).toString(), name);
    QCOMPARE(box_->itemData(0, Qt::ToolTipRole).toString(), QStringLiteral("RAF"));
    // Narrow enough that the name cannot fit, otherwise the caret check below would prove nothing.
    box_->resize(120, box_->height());
    QSignalSpy picked(box_, &QComboBox::activated);
    if (how == QLatin1String("key")) {
        // Two presses reach row 1 whether none or the first entry is current at the start, as Down
        // stops at the last entry. The number of signals may thus differ, and the check below asks
        // only for at least one.
        QTest::keyClick(box_, Qt::Key_Down);
        QTest::keyClick(box_, Qt::Key_Down);
    } else {
        box_->showPopup();
        QAbstractItemView* view = box_->view();
        QTRY_VERIFY(view->isVisible());
        view->setCurrentIndex(view->model()->index(1, 0));
        QTest::keyClick(view, Qt::Key_Return);
    }
    QTRY_COMPARE(box_->pickedEntry(), name);
    QVERIFY(!picked.isEmpty());
    QCOMPARE(box_->lineEdit()->text(), name);
    QCOMPARE(box_->lineEdit()->cursorPosition(), 0);
    // The first letter is where the field begins, not scrolled out of it.
    const int caret = box_->lineEdit()->inputMethodQuery(Qt::ImCursorRectangle).toRect().left();
    // The quarter leaves room for frame and margins: in a field 100 pixels wide the caret must be
    // left of 25.
    QVERIFY2(caret < box_->lineEdit()->width() / 4, qPrintable(QString::number(caret)));
}

// Widgets need a QApplication, which this macro creates.
QTEST_MAIN(TestChoiceBox)
#include "tst_choicebox.moc"
