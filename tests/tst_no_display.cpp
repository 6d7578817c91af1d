#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QTest>

// The real program started where it can show no window: without a display named, with one named
// that is not there, with a Wayland compositor named that is not there. It ends with exit status
// 1 and one line that says why, not with Qt's abort (SIGABRT) after lines that tell the player to
// reinstall it.
class TestNoDisplay : public QObject
{
    Q_OBJECT
private slots:
    void endsInOneLine_data();
    void endsInOneLine();
};

namespace
{
// A display number no X server of this machine listens on.
QString absentDisplay()
{
    for (int number = 99;; ++number)
        if (!QFile::exists(QStringLiteral("/tmp/.X11-unix/X%1").arg(number)))
            return QStringLiteral(":%1").arg(number);
}
} // namespace

void TestNoDisplay::endsInOneLine_data()
{
    QTest::addColumn<QStringList>("settings"); // NAME=VALUE; every other display setting unset
    QTest::addColumn<QString>("reason");
    QTest::addColumn<QString>("after"); // what a library said on its own, after the line
    QTest::newRow("no display named")
        << QStringList{} << "neither DISPLAY nor WAYLAND_DISPLAY is set" << QString();
    const QString display = absentDisplay();
    QTest::newRow("an X display that is not there")
        << QStringList{QStringLiteral("DISPLAY=") + display}
        << QStringLiteral("could not connect to display ") + display << QString();
    // The Wayland plugin is recommended by the package, and the tests install it.
    QTest::newRow("a Wayland compositor that is not there")
        << QStringList{"QT_QPA_PLATFORM=wayland", "WAYLAND_DISPLAY=wayland-absent"}
        << "Failed to create wl_display (No such file or directory)" << QString();
    // Where the Wayland library finds no folder for the socket, it says so itself.
    QTest::newRow("no runtime folder for a Wayland compositor")
        << QStringList{"QT_QPA_PLATFORM=wayland", "WAYLAND_DISPLAY=wayland-absent",
                       "XDG_RUNTIME_DIR="}
        << "Failed to create wl_display (No such file or directory)"
        << "error: XDG_RUNTIME_DIR is invalid or not set in the environment.\n";
}

void TestNoDisplay::endsInOneLine()
{
    QFETCH(QStringList, settings);
    QFETCH(QString, reason);
    QFETCH(QString, after);
    QTemporaryDir folder; // where Wayland looks for its compositor's socket, and finds none
    QVERIFY(folder.isValid());
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "XDG_SESSION_TYPE"})
        environment.remove(QString::fromLatin1(name));
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), folder.path());
    for (const QString& setting : settings)
        environment.insert(setting.section(u'=', 0, 0), setting.section(u'=', 1));

    QProcess zrv;
    zrv.setProcessEnvironment(environment);
    zrv.setWorkingDirectory(folder.path());
    zrv.start(QStringLiteral(ZRV_PROGRAM), {});
    QVERIFY2(zrv.waitForFinished(30000), qPrintable(zrv.errorString()));
    const QString said = QString::fromLocal8Bit(zrv.readAllStandardError());
    QVERIFY2(zrv.exitStatus() == QProcess::NormalExit,
             qPrintable(QStringLiteral("the program was ended by a signal; it said: ") + said));
    QCOMPARE(zrv.exitCode(), 1);
    QCOMPARE(zrv.readAllStandardOutput(), QByteArray());
    QCOMPARE(said, QStringLiteral("zrv: the window cannot be shown (%1): start ZRV in a desktop "
                                  "session, or with DISPLAY or WAYLAND_DISPLAY naming a display\n")
                           .arg(reason) +
                       after);
}

QTEST_GUILESS_MAIN(TestNoDisplay)
#include "tst_no_display.moc"
