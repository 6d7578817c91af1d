/*
 * Checks the text and the message box with which the program tells the user that it must close.
 * The first tests build a FileFailure or a plain exception, pass it to FatalReportText and search
 * the returned string for phrases, so they need no window. The box tests call ReportFatalFailure,
 * which blocks while its box is open, so a timer started beforehand finds the box, copies its text
 * and closes it. These tests also share the exit function set through SetFatalExit, which each
 * replaces before the report and clears before its first check.
 */
#include "AwkwardNames.h"
#include "FatalReport.h"
#include "FileFailure.h"

#include <QAccessible>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QLabel>
#include <QMessageBox>
#include <QTest>
#include <QTimer>

#include <stdexcept>

// The fatal report names the file, says why in plain words, and what the user can do.
class TestFatalReport : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test calls a slot ending in _data first to fill a table, then runs the slot of the same
    // name once for each row. QFETCH finds columns by name and type, so a column renamed in one of
    // the pair must be renamed in the other.
    void namesFileReasonAndRemedy_data();
    void namesFileReasonAndRemedy();
    void installAdviceFitsTheCause_data();
    void installAdviceFitsTheCause();
    void reportsOtherFailures();
    void boxShowsNamesAsWritten_data();
    void boxShowsNamesAsWritten();
    void boxShowsControlsEscaped_data();
    void boxShowsControlsEscaped();
};

// Lets the enumeration serve as a column type in the data tables and be fetched again with QFETCH;
// it has to stand at namespace scope.
Q_DECLARE_METATYPE(FailureCode)
Q_DECLARE_METATYPE(FileRole)

void TestFatalReport::namesFileReasonAndRemedy_data()
{
    QTest::addColumn<FailureCode>("code");
    QTest::addColumn<FileRole>("role");
    QTest::addColumn<QString>("path");
    // Holds only a fragment of the advice, matched with contains, so the wording around it may
    // change without touching the table.
    QTest::addColumn<QString>("remedy");
    QTest::newRow("list file missing")
        << FailureCode::FileNotFound << FileRole::ListFile << "/sim/tool/countries.txt"
        << "as its working folder";
    QTest::newRow("years missing")
        << FailureCode::FileNotFound << FileRole::ListFile << "/sim/tool/years.txt"
        << "\"Start in\"";
    QTest::newRow("placeholder missing")
        << FailureCode::FileNotFound << FileRole::Placeholder << "/sim/tool/Nopic.bmp"
        << "Put a picture named \"Nopic.bmp\"";
    QTest::newRow("sight file missing")
        << FailureCode::FileNotFound << FileRole::Sight << "/sim/tool/Sights/GM2.spt"
        << "into the \"Sights\" folder";
    QTest::newRow("country file missing")
        << FailureCode::FileNotFound << FileRole::CountryFile << "/sim/tool/RAF.txt"
        << "Put the missing file back";
    // The advice follows what the file is for, not what it is called.
    QTest::newRow("country file named like a sight file")
        << FailureCode::FileNotFound << FileRole::CountryFile << "/sim/tool/Revi.spt"
        << "Put the missing file back";
    QTest::newRow("country file named like a list file")
        << FailureCode::FileNotFound << FileRole::CountryFile << "/sim/tool/years.txt"
        << "Put the missing file back";
    QTest::newRow("sight file named like a list file")
        << FailureCode::FileNotFound << FileRole::Sight << "/sim/tool/Sights/countries.txt"
        << "into the \"Sights\" folder";
    QTest::newRow("cut short") << FailureCode::InputPastEndOfFile << FileRole::CountryFile
                               << "/sim/tool/RAF.txt"
                               << "every record needs its fighter, year and sight";
    // Together with the next row this keeps two refusals at the installed gunsight apart: denied
    // permission calls for moving the simulator, a file in use for closing it.
    QTest::newRow("write-protected")
        << FailureCode::PermissionDenied << FileRole::InstalledGunsight << "/sim/gunsight.spt"
        << "move the simulator out of a protected folder";
    QTest::newRow("in use") << FailureCode::PathFileAccessError << FileRole::InstalledGunsight
                            << "/sim/gunsight.spt"
                            << "Close the simulator";
    // The same code as in the row before, but for a file that is read rather than written: the
    // role turns the advice from closing the simulator to having the right to read.
    QTest::newRow("catalogue file unreadable")
        << FailureCode::PathFileAccessError << FileRole::CountryFile << "/sim/tool/RAF.txt"
        << "that you may read";
    QTest::newRow("sight file unreadable")
        << FailureCode::PathFileAccessError << FileRole::Sight << "/sim/tool/Sights/gunsight.spt"
        << "that you may read";
    QTest::newRow("not a picture")
        << FailureCode::InvalidPicture << FileRole::Placeholder << "/sim/tool/Nopic.bmp"
        << "Windows bitmap";
    QTest::newRow("disk full") << FailureCode::DeviceIOError << FileRole::InstalledGunsight
                               << "/sim/gunsight.spt"
                               << "Make room on the disk";
    // Shares DeviceIOError with the row above; for a catalogue file, which is only read, making
    // room would be no help, so the advice is to check the disk.
    QTest::newRow("catalogue disk")
        << FailureCode::DeviceIOError << FileRole::CountryFile << "/sim/tool/RAF.txt"
        << "Check the disk";
    QTest::newRow("a text file past the size ZRV reads")
        << FailureCode::FileTooLarge << FileRole::ListFile << "/sim/tool/countries.txt"
        << "a catalogue's text file holds a few kilobytes";
}

void TestFatalReport::namesFileReasonAndRemedy()
{
    QFETCH(FailureCode, code);
    QFETCH(FileRole, role);
    QFETCH(QString, path);
    QFETCH(QString, remedy);
    // The reason is a fixed phrase, so finding it in the report shows that the text given to the
    // failure is passed through, whatever the code and role.
    const QString text =
        FatalReportText(FileFailure(code, role, path, QStringLiteral("the reason")));
    QVERIFY2(text.startsWith(QStringLiteral("ZRV has to close.")), qPrintable(text));
    // The report writes paths the way the platform does, so on Windows the row's forward slashes
    // are expected as backslashes.
    QVERIFY2(text.contains(QDir::toNativeSeparators(path)), qPrintable(text));
    // The number is the enumerator's own value: FileNotFound is 53, so its rows look for "the
    // reason (error 53)".
    QVERIFY2(text.contains(QStringLiteral("the reason (error %1)").arg(int(code))),
             qPrintable(text));
    QVERIFY2(text.contains(remedy), qPrintable(text));
}

void TestFatalReport::installAdviceFitsTheCause_data()
{
    QTest::addColumn<FailureCode>("code");
    QTest::addColumn<QString>("remedy");
    QTest::addColumn<QStringList>("unfit"); // advice of other causes, which must not show
    // These phrases each mark one piece of advice. A row lists as unfit those that must not appear
    // for its cause, and leaves out any that its own advice contains.
    const QString disk = QStringLiteral("Make room on the disk");
    const QString faults = QStringLiteral("check it for faults");
    const QString close = QStringLiteral("Close the simulator");
    const QString rights = QStringLiteral("may write into the simulator's folder");
    // The phrase in disk is not listed as unfit here because the expected remedy begins with it.
    // The rest of the sentence matters too: the user is told that the old gunsight survived the
    // failed write.
    QTest::newRow("no room") << FailureCode::DiskFull
                             << "Make room on the disk that holds the simulator; the old "
                                "gunsight file is as it was."
                             << QStringList{faults, close, rights};
    // A size limit can stop a write while the disk has plenty of room, so the advice to make room
    // counts as unfit here.
    QTest::newRow("File too large: a file size limit")
        << FailureCode::Overflow << "\"ulimit -f\"" << QStringList{disk, faults, close, rights};
    QTest::newRow("Read-only file system") << FailureCode::DeviceUnavailable
                                           << "Mount the partition that holds the simulator for "
                                              "writing"
                                           << QStringList{disk, faults, close, rights};
    QTest::newRow("another user's link at the gunsight")
        << FailureCode::UntrustedLink << "Delete the link \"gunsight.spt\""
        << QStringList{disk, close, rights, QStringLiteral("catalogue folder")};
    // The code that elsewhere means a missing catalogue file here has to speak of the link, so
    // advice about the catalogue folder is ruled out.
    QTest::newRow("the player's link to nothing at the gunsight")
        << FailureCode::FileNotFound << "it leads to no file"
        << QStringList{disk, close, rights, QStringLiteral("catalogue folder")};
    QTest::newRow("a folder the player may not write")
        << FailureCode::PermissionDenied << "make the folder yours (or your group's)"
        << QStringList{disk, close};
    // The phrase in disk is absent from the unfit list because this code also yields "Make room on
    // the disk" for the installed gunsight, as the "disk full" row of the table above expects.
    QTest::newRow("an error of the disk")
        << FailureCode::DeviceIOError << faults << QStringList{close, rights};
}

// Each cause of a failed installation gets the advice that mends it, and none that does not.
void TestFatalReport::installAdviceFitsTheCause()
{
    QFETCH(FailureCode, code);
    QFETCH(QString, remedy);
    QFETCH(QStringList, unfit);
    // Role and path stay the same for every row, so any difference in the advice comes from the
    // code alone.
    const QString text = FatalReportText(FileFailure(code, FileRole::InstalledGunsight,
                                                     QStringLiteral("/sim/gunsight.spt"),
                                                     QStringLiteral("the reason")));
    QVERIFY2(text.contains(QStringLiteral("the reason (error %1)").arg(int(code))),
             qPrintable(text));
    QVERIFY2(text.contains(remedy), qPrintable(text));
    for (const QString& other : unfit)
        QVERIFY2(!text.contains(other), qPrintable(text));
    // Checked at the very end of the text, so that the step to take last is also read last.
    QVERIFY2(text.endsWith(QStringLiteral(" Then start ZRV again.")), qPrintable(text));
}

void TestFatalReport::reportsOtherFailures()
{
    const QString text =
        FatalReportText(std::make_exception_ptr(std::runtime_error("out of something")));
    QVERIFY2(text.contains(QStringLiteral("out of something")), qPrintable(text));
    // A thrown int has no what() to quote, yet the report must still open with its usual sentence.
    QVERIFY(FatalReportText(std::make_exception_ptr(42))
                .startsWith(QStringLiteral("ZRV has to close")));
}

void TestFatalReport::boxShowsNamesAsWritten_data()
{
    // The rows must bring a QString column called "name", which the test fetches; it is put
    // between the folder and ".spt", so it needs no extension of its own.
    AddAwkwardNameRows();
}

// The report, in the box the program really shows, holds the name as written and shows it as
// text, not as markup.
void TestFatalReport::boxShowsNamesAsWritten()
{
    QFETCH(QString, name);
    const QString path = QStringLiteral("/sim/tool/Sights/") + name + QStringLiteral(".spt");
    const FileFailure failure(FailureCode::FileNotFound, FileRole::Sight, path,
                              QStringLiteral("the file does not exist"));
    int exits = 0;
    // Counts the call instead of ending the process, so the test lives on to make its checks. The
    // lambda holds a reference to the local exits and must not outlast this function.
    SetFatalExit([&](int) { ++exits; });
    QString shown;
    // Starts as a value the test does not accept, so a box whose label is not found fails the
    // format check rather than passing unseen.
    Qt::TextFormat format = Qt::AutoText;
    // The box is looked for from within the event loop the report runs. Where none shows in a
    // few seconds, every running loop is ended, so that the test fails rather than waits.
    bool boxCame = false;
    QElapsedTimer waited;
    waited.start();
    QTimer poll;
    poll.setInterval(10);
    connect(&poll, &QTimer::timeout, [&] {
        QMessageBox* box = nullptr;
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (auto* candidate = qobject_cast<QMessageBox*>(widget);
                candidate && candidate->isVisible())
                box = candidate;
        if (!box) {
            if (waited.hasExpired(5000)) {
                poll.stop();
                // Makes the report's event loop return without a box; boxCame is then still false,
                // and the check after the report gives the failure its message.
                QCoreApplication::exit(1);
            }
            return;
        }
        poll.stop();
        boxCame = true;
        // Qt gives the label holding a message box's main text this object name; the box's other
        // labels are not wanted.
        if (const auto* label = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"))) {
            shown = label->text();
            format = label->textFormat();
        }
        // Ends the loop in which ReportFatalFailure waits. The timer is already stopped by now, so
        // without this call nothing would end the wait.
        box->done(QMessageBox::Ok);
    });
    poll.start();
    ReportFatalFailure(nullptr, std::make_exception_ptr(failure));
    poll.stop();
    // Comes before the checks because a failing QVERIFY2 or QCOMPARE returns at once, which would
    // leave the lambda set with a reference to a dead local.
    SetFatalExit({});

    QVERIFY2(boxCame, "the fatal report showed no message box");
    QCOMPARE(exits, 1);
    QCOMPARE(format, Qt::PlainText);
    QVERIFY2(shown.startsWith(QStringLiteral("ZRV has to close.\n\nFile: ") +
                              QDir::toNativeSeparators(path) +
                              QStringLiteral("\nProblem: the file does not exist (error 53).\n\n")),
             qPrintable(shown));
    // The check above pins the opening lines literally; this one ties the rest, advice included,
    // to FatalReportText, so box and text cannot drift apart.
    QCOMPARE(shown, FatalReportText(failure));
}

void TestFatalReport::boxShowsControlsEscaped_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("shown");
    // Shown raw, the override would reverse what follows it, and the name would read as
    // "Revitps.log".
    QTest::newRow("right-to-left override")
        << QStringLiteral("Revi\u202Egol.spt") << QStringLiteral("Revi\\u202Egol.spt");
    // The NUL is joined on as a QChar because in a single literal "\x00C12" the hex escape would
    // swallow the C12 as well.
    QTest::newRow("NUL") << QStringLiteral("Revi") + QChar(0) + QStringLiteral("C12.spt")
                         << QStringLiteral("Revi\\x00C12.spt");
    QTest::newRow("escape") << QStringLiteral("Revi\x1B[2J.spt")
                            << QStringLiteral("Revi\\x1B[2J.spt");
    // A raw line end would put "Problem: none.spt" on a line of its own, where it would look like
    // the report's own Problem line.
    QTest::newRow("line end") << QStringLiteral("Revi\nProblem: none.spt")
                              << QStringLiteral("Revi\\nProblem: none.spt");
}

// A name that holds a control or a bidirectional override is shown escaped, as zrv-check
// shows it, in the box's text and in what it tells a screen reader.
void TestFatalReport::boxShowsControlsEscaped()
{
    QFETCH(QString, name);
    QFETCH(QString, shown);
    const QString path = QStringLiteral("/sim/tool/Sights/") + name;
    const FileFailure failure(FailureCode::FileNotFound, FileRole::Sight, path,
                              QStringLiteral("the file does not exist"));
    SetFatalExit([](int) {});
    QString text;
    QString accessible;
    bool boxCame = false;
    QElapsedTimer waited;
    waited.start();
    QTimer poll;
    poll.setInterval(10);
    connect(&poll, &QTimer::timeout, [&] {
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (auto* box = qobject_cast<QMessageBox*>(widget); box && box->isVisible()) {
                poll.stop();
                boxCame = true;
                // What the box shows, and what a screen reader is told it shows.
                auto* label = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
                if (label)
                    text = label->text();
                // With no label there is no interface either, so accessible stays empty and its
                // check below fails.
                if (QAccessibleInterface* face = QAccessible::queryAccessibleInterface(label))
                    accessible = face->text(QAccessible::Name);
                box->done(QMessageBox::Ok);
                // Skips the time limit below, which is meant only for a poll that found no box.
                return;
            }
        if (waited.hasExpired(5000)) {
            poll.stop();
            QCoreApplication::exit(1);
        }
    });
    poll.start();
    ReportFatalFailure(nullptr, std::make_exception_ptr(failure));
    poll.stop();
    SetFatalExit({});

    QVERIFY2(boxCame, "the fatal report showed no message box");
    // Begins with the line end before "File:" and runs on to the error number, so the escaped name
    // must fill exactly one line, with nothing added around it.
    const QString file = QStringLiteral("\nFile: ") +
                         QDir::toNativeSeparators(QStringLiteral("/sim/tool/Sights/") + shown) +
                         QStringLiteral("\nProblem: the file does not exist (error 53).");
    QVERIFY2(text.contains(file), qPrintable(text));
    QVERIFY2(accessible.contains(file), qPrintable(accessible));
    // Finding the escaped form does not rule out that the raw name appears elsewhere in the text,
    // for instance in the advice.
    QVERIFY2(!text.contains(name), qPrintable(text));
}

// Creates the QApplication that the message boxes need before running the slots. The .moc file is
// included below because the Q_OBJECT class is defined in this source file, not in a header.
QTEST_MAIN(TestFatalReport)
#include "tst_fatalreport.moc"
