#include "FaultSetup.h"
#include "FileFailure.h"
#include "GunsightInstall.h"
#include "LoopImages.h"
#include "SystemTools.h"
#include "TestCatalogue.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>
#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

// A power cut, made as a disk meets one: the simulator's folder on an ext4 filesystem in an
// image on a loop device, the installation run by the program's own code, and the image
// copied at one instant of it, which is what the disk holds if the power fails then. The copy
// is mounted as at the next start (its journal replayed) and must hold the old gunsight or the
// new one, whole, and no other file; a copy taken the instant the installation reports
// success must hold the new one. Root only (loop devices and mounts), in a mount namespace of
// the test's own, so that its mounts go with it.
class TestPowerCut : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void cutKeepsOneWholeGunsight_data();
    void cutKeepsOneWholeGunsight();
    void cutAtAnyInstantKeepsOneWholeGunsight_data();
    void cutAtAnyInstantKeepsOneWholeGunsight();
    void readOnlyFilesystemGivesItsReason();

private:
    // The simulator's folder as the copy of the image holds it: gunsight.spt and every entry.
    struct AfterCut {
        QByteArray gunsight;
        QStringList entries;
        QString problem;
    };
    AfterCut mountCopy(const QString& copy);
    QTemporaryDir root_;
    QString image_; // the filesystem's image, which the loop device writes to
    QString live_;  // where it is mounted while the installation runs
    QString after_; // where a copy of it is mounted, as after the cut
    bool mounted_ = false;
    qint64 installMicroseconds_ = 0; // one installation of the big sight, timed here
};

namespace
{
// Success, as the player sees it: the moment "Loaded" would show.
constexpr int AtSuccess = 0;
constexpr qint64 ChunkSize = 64 * 1024;
constexpr qint64 BigSightSize = 2 * 1024 * 1024 + 3;
const QString SimName = QStringLiteral("European Air War");
} // namespace

void TestPowerCut::initTestCase()
{
    if (const QString missing = LoopImagesUnavailable(); !missing.isEmpty())
        SKIP_OR_FAIL_UNDER_CI(missing);
    const QString mkfs = SystemTool(QStringLiteral("mkfs.ext4"));
    const QString mount = SystemTool(QStringLiteral("mount"));
    if (mkfs.isEmpty() || mount.isEmpty())
        SKIP_OR_FAIL_UNDER_CI("mkfs.ext4 (e2fsprogs) or mount is not installed");
    if (const QString missing = EnterOwnMountNamespace(); !missing.isEmpty())
        SKIP_OR_FAIL_UNDER_CI(missing);
    QVERIFY(root_.isValid());
    image_ = root_.filePath(QStringLiteral("disk.img"));
    live_ = root_.filePath(QStringLiteral("live"));
    after_ = root_.filePath(QStringLiteral("after"));
    QVERIFY(QDir().mkpath(live_) && QDir().mkpath(after_));
    QCOMPARE(MakeEmptyImage(image_, 32), QString());
    // Inode tables and journal made at once: no background thread writes while images are
    // copied.
    const QString made =
        RunTool(mkfs, {QStringLiteral("-q"), QStringLiteral("-F"), QStringLiteral("-E"),
                       QStringLiteral("lazy_itable_init=0,lazy_journal_init=0"), image_});
    if (!made.isEmpty())
        SKIP_OR_FAIL_UNDER_CI(QStringLiteral("no ext4 filesystem can be made: ") + made);
    // ext4 commits its journal every 5 seconds by itself; this holds off that commit for the
    // whole trial, so that what a cut finds depends on the installation alone, not on when the
    // timer fires.
    const QString attached =
        RunTool(mount, {QStringLiteral("-o"), QStringLiteral("loop,commit=300"), image_, live_});
    if (!attached.isEmpty())
        SKIP_OR_FAIL_UNDER_CI(QStringLiteral("the image cannot be mounted on a loop device: ") +
                              attached);
    mounted_ = true;
    QVERIFY(QDir().mkpath(live_ + QLatin1Char('/') + SimName));

    // The cuts at any instant fall at fractions of what one installation takes on this machine,
    // so that they land inside it however fast or loaded the machine is.
    const QString sight = root_.filePath(QStringLiteral("Big.spt"));
    WriteFileOrFail(sight, Noise(BigSightSize, 1945));
    QElapsedTimer timer;
    timer.start();
    InstallGunsight(FileToRead::givenPath(sight),
                    live_ + QLatin1Char('/') + SimName + QStringLiteral("/gunsight.spt"));
    installMicroseconds_ = timer.nsecsElapsed() / 1000;
}

void TestPowerCut::cleanupTestCase()
{
    // The loop device goes with the mount (mount's autoclear).
    if (mounted_)
        QCOMPARE(RunTool(SystemTool(QStringLiteral("umount")), {live_}), QString());
}

TestPowerCut::AfterCut TestPowerCut::mountCopy(const QString& copy)
{
    AfterCut after;
    after.problem = RunTool(SystemTool(QStringLiteral("mount")),
                            {QStringLiteral("-o"), QStringLiteral("loop"), copy, after_});
    if (!after.problem.isEmpty())
        return after;
    const QString sim = after_ + QLatin1Char('/') + SimName;
    QFile found(sim + QStringLiteral("/gunsight.spt"));
    if (found.open(QIODevice::ReadOnly))
        after.gunsight = found.readAll();
    found.close();
    after.entries =
        QDir(sim).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
    after.problem = RunTool(SystemTool(QStringLiteral("umount")), {after_});
    QFile::remove(copy);
    return after;
}

void TestPowerCut::cutKeepsOneWholeGunsight_data()
{
    QTest::addColumn<int>("cutAt"); // after that many chunks are written, or AtSuccess
    for (int trial = 1; trial <= 3; ++trial)
        QTest::addRow("the instant success is reported, trial %d", trial) << AtSuccess;
    QTest::newRow("after the first chunk is written") << 1;
    QTest::newRow("after the last chunk is written, before the sync") << 4;
}

void TestPowerCut::cutKeepsOneWholeGunsight()
{
    QFETCH(int, cutAt);
    const QString sim = live_ + QLatin1Char('/') + SimName;
    const QString target = sim + QStringLiteral("/gunsight.spt");
    const QString sight = root_.filePath(QStringLiteral("Revi.spt"));
    const QByteArray old = Noise(20000, 1940);
    const QByteArray fresh = Noise(3 * ChunkSize + 5, 1944); // four chunks
    WriteFileOrFail(sight, fresh);
    WriteFileOrFail(target, old);
    ::sync(); // the old gunsight is on the disk, as any file long there

    const pid_t child = ::fork();
    QVERIFY2(child >= 0, qPrintable(qt_error_string(errno)));
    if (child == 0) {
        int chunks = 0;
        const ChunkWriter stopping = [&](QIODevice& device, QByteArrayView chunk) -> qint64 {
            const qint64 written = device.write(chunk.data(), chunk.size());
            if (++chunks == cutAt)
                ::raise(SIGSTOP);
            return written;
        };
        int status = 1;
        try {
            if (InstallGunsight(FileToRead::givenPath(sight), target, stopping).isEmpty()) {
                status = 0;
                if (cutAt == AtSuccess)
                    ::raise(SIGSTOP);
            }
        } catch (const FileFailure&) {
        }
        ::_exit(status);
    }
    const QString copy = root_.filePath(QStringLiteral("cut.img"));
    QFile::remove(copy);
    bool cut = false;
    int status = 0;
    for (;;) {
        while (::waitpid(child, &status, WUNTRACED) < 0 && errno == EINTR) {
        }
        if (!WIFSTOPPED(status))
            break;
        // The power fails now: the disk holds what the image holds.
        cut = QFile::copy(image_, copy);
        ::kill(child, SIGCONT);
    }
    QVERIFY2(WIFEXITED(status) && WEXITSTATUS(status) == 0, "the installation failed");
    QVERIFY2(cut, "the image was not copied at the cut");

    const AfterCut after = mountCopy(copy);
    QVERIFY2(after.problem.isEmpty(), qPrintable(after.problem));
    const QByteArray& bytes = after.gunsight;
    const QStringList& entries = after.entries;

    QCOMPARE(entries, QStringList{"gunsight.spt"});
    const auto describe = [&](const QByteArray& b) {
        return b == old     ? QStringLiteral("the old gunsight")
               : b == fresh ? QStringLiteral("the new gunsight")
                            : QStringLiteral("%1 bytes of neither").arg(b.size());
    };
    const QByteArray& expected = cutAt == AtSuccess ? fresh : old;
    QVERIFY2(bytes == expected, qPrintable(QStringLiteral("after the cut gunsight.spt holds %1, "
                                                          "not %2")
                                               .arg(describe(bytes), describe(expected))));
}

void TestPowerCut::cutAtAnyInstantKeepsOneWholeGunsight_data()
{
    QTest::addColumn<int>("perMille"); // of an installation's time, from its start
    for (const int perMille : {20, 100, 250, 400, 550, 700, 850, 1500})
        QTest::addRow("%d per mille of an installation's time into it", perMille) << perMille;
}

// The cut at an instant the installation does not choose, which falls where no hook can stop
// it: in the sync, the read-back, the rename or the folder's sync. A cut after the installation
// ended (and reported success) must find the new gunsight.
void TestPowerCut::cutAtAnyInstantKeepsOneWholeGunsight()
{
    QFETCH(int, perMille);
    const QString sim = live_ + QLatin1Char('/') + SimName;
    const QString target = sim + QStringLiteral("/gunsight.spt");
    const QString sight = root_.filePath(QStringLiteral("Big.spt"));
    const QByteArray old = Noise(20000, 1940);
    const QByteArray fresh = Noise(BigSightSize, 1945);
    WriteFileOrFail(sight, fresh);
    WriteFileOrFail(target, old);
    ::sync();

    const pid_t child = ::fork();
    QVERIFY2(child >= 0, qPrintable(qt_error_string(errno)));
    if (child == 0) {
        int status = 1;
        try {
            status = InstallGunsight(FileToRead::givenPath(sight), target).isEmpty() ? 0 : 1;
        } catch (const FileFailure&) {
        }
        ::_exit(status);
    }
    ::usleep(useconds_t(installMicroseconds_ * perMille / 1000));
    ::kill(child, SIGSTOP);
    int status = 0;
    while (::waitpid(child, &status, WUNTRACED) < 0 && errno == EINTR) {
    }
    const bool succeeded = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    const QString copy = root_.filePath(QStringLiteral("cut.img"));
    QFile::remove(copy);
    QVERIFY(QFile::copy(image_, copy));
    if (WIFSTOPPED(status)) {
        ::kill(child, SIGCONT);
        while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
        }
    }
    QVERIFY2(WIFEXITED(status) && WEXITSTATUS(status) == 0, "the installation failed");

    const AfterCut after = mountCopy(copy);
    QVERIFY2(after.problem.isEmpty(), qPrintable(after.problem));
    QCOMPARE(after.entries, QStringList{"gunsight.spt"});
    QVERIFY2(after.gunsight == fresh || (!succeeded && after.gunsight == old),
             qPrintable(QStringLiteral("after a cut %1 the installation ended, gunsight.spt "
                                       "holds %2 bytes, neither the new %3 nor the old %4")
                            .arg(succeeded ? QStringLiteral("after") : QStringLiteral("before"))
                            .arg(after.gunsight.size())
                            .arg(fresh.size())
                            .arg(old.size())));
    qInfo("%s", succeeded               ? "cut after the installation ended"
                : after.gunsight == old ? "cut during it: the old gunsight"
                                        : "cut during it: the new gunsight");
}

// The filesystem remounted read-only, as the system does with one whose disk fails: no
// permission is at fault, so the report gives the system's own reason, and the code whose advice
// is to mount it for writing.
void TestPowerCut::readOnlyFilesystemGivesItsReason()
{
    const QString sim = live_ + QLatin1Char('/') + SimName;
    const QString target = sim + QStringLiteral("/gunsight.spt");
    const QString sight = root_.filePath(QStringLiteral("Revi.spt"));
    const QByteArray old = Noise(20000, 1940);
    WriteFileOrFail(sight, Noise(3000, 1944));
    WriteFileOrFail(target, old);
    const QString mount = SystemTool(QStringLiteral("mount"));
    QCOMPARE(RunTool(mount, {QStringLiteral("-o"), QStringLiteral("remount,ro"), live_}),
             QString());
    QString outcome = QStringLiteral("installed");
    int code = 0;
    try {
        InstallGunsight(FileToRead::givenPath(sight), target);
    } catch (const FileFailure& failure) {
        outcome = failure.reason();
        code = int(failure.code());
    }
    QCOMPARE(RunTool(mount, {QStringLiteral("-o"), QStringLiteral("remount,rw"), live_}),
             QString());
    QCOMPARE(outcome, QStringLiteral("the new gunsight file cannot be written there (%1)")
                          .arg(qt_error_string(EROFS)));
    QCOMPARE(code, int(FailureCode::DeviceUnavailable));
    QFile kept(target);
    QVERIFY(kept.open(QIODevice::ReadOnly));
    QVERIFY(kept.readAll() == old);
    QCOMPARE(QDir(sim).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
             QStringList{"gunsight.spt"});
}

QTEST_GUILESS_MAIN(TestPowerCut)
#include "tst_power_cut.moc"
