#include "FatalReport.h"
#include "FileFailure.h"

#include <QDir>
#include <QTest>

#include <stdexcept>

// The fatal report names the file, says why in plain words, and what the user can do.
class TestFatalReport : public QObject
{
    Q_OBJECT
private slots:
    void namesFileReasonAndRemedy_data();
    void namesFileReasonAndRemedy();
    void reportsOtherFailures();
};

Q_DECLARE_METATYPE(FailureCode)

void TestFatalReport::namesFileReasonAndRemedy_data()
{
    QTest::addColumn<FailureCode>("code");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("remedy");
    QTest::newRow("list file missing") << FailureCode::FileNotFound << "/sim/tool/countries.txt"
                                       << "as its working folder";
    QTest::newRow("years missing") << FailureCode::FileNotFound << "/sim/tool/years.txt"
                                   << "\"Start in\"";
    QTest::newRow("placeholder missing") << FailureCode::FileNotFound << "/sim/tool/Nopic.bmp"
                                         << "Put a picture named \"Nopic.bmp\"";
    QTest::newRow("sight file missing") << FailureCode::FileNotFound << "/sim/tool/Sights/GM2.spt"
                                        << "into the \"Sights\" folder";
    QTest::newRow("country file missing") << FailureCode::FileNotFound << "/sim/tool/RAF.txt"
                                          << "Put the missing file back";
    QTest::newRow("cut short") << FailureCode::InputPastEndOfFile << "/sim/tool/RAF.txt"
                               << "every record needs its fighter, year and sight";
    QTest::newRow("write-protected") << FailureCode::PermissionDenied << "/sim/gunsight.spt"
                                     << "move the simulator out of a protected folder";
    QTest::newRow("in use") << FailureCode::PathFileAccessError << "/sim/gunsight.spt"
                            << "Close the simulator";
    QTest::newRow("catalogue file unreadable")
        << FailureCode::PathFileAccessError << "/sim/tool/RAF.txt"
        << "that you may read";
    QTest::newRow("not a picture") << FailureCode::InvalidPicture << "/sim/tool/Nopic.bmp"
                                   << "Windows bitmap";
    QTest::newRow("disk") << FailureCode::DeviceIOError << "/sim/gunsight.spt"
                          << "Check the disk";
}

void TestFatalReport::namesFileReasonAndRemedy()
{
    QFETCH(FailureCode, code);
    QFETCH(QString, path);
    QFETCH(QString, remedy);
    const QString text = FatalReportText(FileFailure(code, path, QStringLiteral("the reason")));
    QVERIFY2(text.startsWith(QStringLiteral("ZRV has to close.")), qPrintable(text));
    QVERIFY2(text.contains(QDir::toNativeSeparators(path)), qPrintable(text));
    QVERIFY2(text.contains(QStringLiteral("the reason (error %1)").arg(int(code))),
             qPrintable(text));
    QVERIFY2(text.contains(remedy), qPrintable(text));
}

void TestFatalReport::reportsOtherFailures()
{
    const QString text =
        FatalReportText(std::make_exception_ptr(std::runtime_error("out of something")));
    QVERIFY2(text.contains(QStringLiteral("out of something")), qPrintable(text));
    QVERIFY(FatalReportText(std::make_exception_ptr(42))
                .startsWith(QStringLiteral("ZRV has to close")));
}

QTEST_APPLESS_MAIN(TestFatalReport)
#include "tst_fatalreport.moc"
