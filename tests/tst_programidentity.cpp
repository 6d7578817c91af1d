#include "ProgramIcon.h"
#include "ProgramIdentity.h"

#include <QApplication>
#include <QFileInfo>
#include <QTest>

// What the program tells the desktop about itself.
class TestProgramIdentity : public QObject
{
    Q_OBJECT
private slots:
    void namesItsInstalledDesktopEntry();
};

// A compositor looks the desktop file name up as <name>.desktop among the installed entries;
// any other name leaves the window without the entry's name and icon.
void TestProgramIdentity::namesItsInstalledDesktopEntry()
{
    QGuiApplication::setDesktopFileName(QStringLiteral("unset"));
    SetProgramIdentity();

    const QFileInfo entry(QStringLiteral(ZRV_DESKTOP_FILE));
    QVERIFY2(entry.isFile(), ZRV_DESKTOP_FILE);
    QCOMPARE(QGuiApplication::desktopFileName() + QStringLiteral(".desktop"), entry.fileName());
    QCOMPARE(QApplication::applicationName(), QStringLiteral("ZRV"));
    QCOMPARE(QApplication::windowIcon().cacheKey(), ProgramIcon().cacheKey());
}

QTEST_MAIN(TestProgramIdentity)
#include "tst_programidentity.moc"
