#include "ChildProcess.h"
#include "FaultSetup.h"
#include "TestCatalogue.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>
#include <unistd.h>

// Faults that only the file system can make: protected folders and files, and a target that
// cannot be replaced. Root may write anything, so as root the installation runs as the user
// "nobody"; each fault must leave the old gunsight as it was and no file behind.
class TestInstallFaults : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void keepsTheOldGunsight_data();
    void keepsTheOldGunsight();

private:
    QString run(const QString& source, const QString& target);
    std::unique_ptr<QTemporaryDir> root_;
};

namespace
{
const QByteArray OldGunsight = QByteArray("old\r\n\0\x1A", 7);

bool chownToNobody(const QString& path)
{
    return ::chown(QFile::encodeName(path).constData(), Nobody, Nobody) == 0;
}

bool setMode(const QString& path, mode_t mode)
{
    return ::chmod(QFile::encodeName(path).constData(), mode) == 0;
}
} // namespace

void TestInstallFaults::init()
{
    root_ = std::make_unique<QTemporaryDir>();
    QVERIFY(root_->isValid());
    QVERIFY(setMode(root_->path(), 0755));
}

void TestInstallFaults::cleanup()
{
    // Give every folder back its write bit, so that the scratch folder can be removed.
    QVERIFY(setMode(root_->filePath(QStringLiteral("sim")), 0755));
    root_.reset();
}

QString TestInstallFaults::run(const QString& source, const QString& target)
{
    QProcess probe;
    const QString program = QStringLiteral(ZRV_INSTALL_PROBE);
    if (::geteuid() == 0)
        probe.start(QStandardPaths::findExecutable(QStringLiteral("setpriv")),
                    {QStringLiteral("--reuid=%1").arg(Nobody),
                     QStringLiteral("--regid=%1").arg(Nobody), QStringLiteral("--clear-groups"),
                     QStringLiteral("--"), program, source, target});
    else
        probe.start(program, {source, target});
    if (!probe.waitForFinished(30000))
        return QStringLiteral("probe did not finish: ") + probe.errorString();
    return QString::fromLocal8Bit(probe.readAllStandardOutput()).trimmed();
}

void TestInstallFaults::keepsTheOldGunsight_data()
{
    QTest::addColumn<int>("folderMode");
    QTest::addColumn<int>("targetMode");
    QTest::addColumn<bool>("ownedByUser"); // the folder and the target; false: by root
    QTest::addColumn<QString>("outcome");  // the probe's code, or "installed"
    QTest::addColumn<QString>("reason");   // what the probe says after the code

    QTest::newRow("unprotected, as a control") << 0755 << 0644 << true << "installed" << "";
    // The system's reason with it: the folder's permissions, not a read-only filesystem.
    QTest::newRow("read-only simulator folder")
        << 0555 << 0644 << true << "70"
        << "the simulator's folder or its gunsight file is write-protected (Permission denied)";
    QTest::newRow("write-protected gunsight.spt")
        << 0755 << 0444 << true << "70"
        << "the simulator's folder or its gunsight file is write-protected";
    // In a sticky folder a file of another user cannot be renamed over, even where it and
    // the folder may be written: the new file is written, the replacing rename fails.
    QTest::newRow("target that cannot be replaced")
        << 01777 << 0666 << false << "75"
        << "the old gunsight file could not be replaced (Operation not permitted)";
}

void TestInstallFaults::keepsTheOldGunsight()
{
    QFETCH(int, folderMode);
    QFETCH(int, targetMode);
    QFETCH(bool, ownedByUser);
    const bool asRoot = ::geteuid() == 0;
    if (asRoot && QStandardPaths::findExecutable(QStringLiteral("setpriv")).isEmpty())
        SKIP_OR_FAIL_UNDER_CI("running as root without setpriv (util-linux) to drop to another "
                              "user");
    if (!asRoot && !ownedByUser)
        SKIP_OR_FAIL_UNDER_CI("a file of another user can only be made as root");

    const QString source = root_->filePath(QStringLiteral("Sights/GM2.spt"));
    const QString sim = root_->filePath(QStringLiteral("sim"));
    const QString target = sim + QStringLiteral("/gunsight.spt");
    WriteFileOrFail(source, "new sight\r\n");
    WriteFileOrFail(target, OldGunsight);
    QVERIFY(setMode(root_->filePath(QStringLiteral("Sights")), 0755) && setMode(source, 0644));
    if (asRoot && ownedByUser)
        QVERIFY(chownToNobody(target) && chownToNobody(sim));
    QVERIFY(setMode(target, targetMode));
    QVERIFY(setMode(sim, folderMode));

    QFETCH(QString, outcome);
    QFETCH(QString, reason);
    const QString result = run(source, target);
    QVERIFY2(result.section(u' ', 0, 0) == outcome, qPrintable(result));
    QCOMPARE(result.section(u' ', 1), reason);

    QVERIFY(setMode(sim, 0755));
    QCOMPARE(QDir(sim).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
             QStringList{"gunsight.spt"});
    QFile written(target);
    QVERIFY(written.open(QIODevice::ReadOnly));
    QCOMPARE(written.readAll(),
             outcome == u"installed" ? QByteArray("new sight\r\n") : OldGunsight);
}

QTEST_APPLESS_MAIN(TestInstallFaults)
#include "tst_install_faults.moc"
