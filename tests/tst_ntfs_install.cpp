#include "ChildProcess.h"
#include "FaultSetup.h"
#include "FileFailure.h"
#include "LoopImages.h"
#include "SystemTools.h"
#include "TestCatalogue.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <memory>

// The simulator on the Windows partition of a player who dual-boots: an NTFS filesystem, made by
// mkntfs in an image on a loop device and mounted from that block device through ntfs-3g (FUSE),
// as a Linux desktop mounts a partition. NTFS has no unnamed files, so the installation writes
// its new file under a name beside gunsight.spt and renames it over the old one. Each case runs
// the installation in a process of its own, the install probe, which takes the road of the
// window's Load Gunsight. Root only (loop devices and FUSE mounts), in a mount namespace of the
// test's own, so that its mounts go with it.
//
// ntfs-3g keeps nothing back: each write reaches the block device at once. What a power cut can
// lose is what the system holds in the device's cache and has not yet written to the disk, the
// image: the loop device writes it there when it is synced, and otherwise only minutes later.
class TestNtfsInstall : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanupTestCase();
    void installsUnderTheNameFound_data();
    void installsUnderTheNameFound();
    void fullVolumeKeepsTheOldGunsight_data();
    void fullVolumeKeepsTheOldGunsight();
    void crashLeftoverTidied();
    void readOnlyAttributeRefused_data();
    void readOnlyAttributeRefused();
    void attributesKept_data();
    void attributesKept();
    void readOnlyVolumeGivesItsReason();
    void powerCutAtSuccessKeepsTheNewGunsight_data();
    void powerCutAtSuccessKeepsTheNewGunsight();
    void noLinkTrustedOnADefaultMount_data();
    void noLinkTrustedOnADefaultMount();
    void linkTrustedByTheMountsPermissions_data();
    void linkTrustedByTheMountsPermissions();

private:
    // ntfs-3g serving one image at one folder, in the foreground, as a child of this test.
    struct Mount {
        QProcess daemon;
        QString folder;
        QString log;
    };
    // `options` are ntfs-3g's besides those a desktop gives (umask=002, say).
    QString mount(Mount& mounted, const QString& device, const QString& folder,
                  const QString& options = {});
    // The volume mounted again at the same place, with `options`.
    QString remount(const QString& options);
    // Makes an NTFS volume in the image `image` and mounts it at `folder`; "" or the problem.
    QString mountNewVolume(Mount& mounted, const QString& image, const QString& folder,
                           const QString& options = {});
    QString unmount(Mount& mounted);
    struct Outcome {
        int status = -1;
        QString said;
    };
    // Loads the sight through the probe, in the catalogue folder: its exit status and what it
    // printed, or why it did not run. As the player: the user "nobody", on the player's volume.
    Outcome load(const QString& sight, bool asPlayer = false);
    QString sim(bool player = false) const
    {
        return (player ? playersLive_ : live_) + QStringLiteral("/European Air War");
    }
    QString catalogue(bool player = false) const { return sim(player) + QStringLiteral("/ZRV"); }
    QStringList simEntries() const;

    QTemporaryDir root_;
    QString image_; // the NTFS volume's image: the disk, which the loop device writes to
    QString live_;  // where it is mounted while the installations run
    QString after_; // where a copy of it is mounted, as at the next start after a power cut
    std::unique_ptr<Mount> mounted_;
    // A second volume, mounted as a desktop mounts one for the player who is logged in
    // (uid=, gid=): every file on it is the player's, whoever made it.
    QString playersLive_;
    std::unique_ptr<Mount> playersMounted_;
};

namespace
{
const QString Probe = QStringLiteral(ZRV_INSTALL_PROBE);
const QByteArray Old = Noise(20000, 1940);
// Big enough to be kept outside the file's record in NTFS's master file table, in clusters of
// the volume, as a real gunsight is.
const QByteArray Fresh = Noise(200 * 1024 + 3, 1944);
constexpr long FuseMagic = 0x65735546;

QByteArray contents(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QString describe(const QByteArray& bytes)
{
    return bytes == Old     ? QStringLiteral("the old gunsight")
           : bytes == Fresh ? QStringLiteral("the new gunsight")
                            : QStringLiteral("%1 bytes of neither").arg(bytes.size());
}

} // namespace

QString TestNtfsInstall::mount(Mount& mounted, const QString& device, const QString& folder,
                               const QString& options)
{
    mounted.folder = folder;
    mounted.log = folder + QStringLiteral(".log");
    // Should this test end without unmounting, the filesystem goes with it.
    mounted.daemon.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
    mounted.daemon.setProcessChannelMode(QProcess::MergedChannels);
    mounted.daemon.setStandardOutputFile(mounted.log);
    // windows_names, as a desktop mounts NTFS: no name is made that Windows could not open.
    QString all = QStringLiteral("no_detach,windows_names");
    if (!options.isEmpty())
        all += u',' + options;
    mounted.daemon.start(SystemTool(QStringLiteral("ntfs-3g")),
                         {QStringLiteral("-o"), all, device, folder});
    if (!mounted.daemon.waitForStarted())
        return QStringLiteral("ntfs-3g does not start: ") + mounted.daemon.errorString();
    // The mount is there once the folder is on a FUSE filesystem; ntfs-3g ends if it cannot be.
    for (int tries = 0; tries < 3000; ++tries) {
        struct statfs on {
        };
        if (::statfs(QFile::encodeName(folder).constData(), &on) == 0 && on.f_type == FuseMagic)
            return {};
        if (mounted.daemon.waitForFinished(10))
            break;
    }
    const QString why = QString::fromLocal8Bit(contents(mounted.log)).trimmed();
    mounted.daemon.kill();
    mounted.daemon.waitForFinished();
    return QStringLiteral("ntfs-3g does not mount %1: %2").arg(device, why);
}

// Unmounts, and waits until ntfs-3g has ended, so that it has written all it had to the image.
QString TestNtfsInstall::unmount(Mount& mounted)
{
    const QString problem = RunTool(SystemTool(QStringLiteral("umount")), {mounted.folder});
    if (!problem.isEmpty())
        return problem;
    if (!mounted.daemon.waitForFinished(60000))
        return QStringLiteral("ntfs-3g did not end after the unmount");
    if (mounted.daemon.exitStatus() != QProcess::NormalExit || mounted.daemon.exitCode() != 0)
        return QStringLiteral("ntfs-3g ended in a failure: ") +
               QString::fromLocal8Bit(contents(mounted.log)).trimmed();
    return {};
}

QString TestNtfsInstall::mountNewVolume(Mount& mounted, const QString& image, const QString& folder,
                                        const QString& options)
{
    if (!QDir().mkpath(folder))
        return QStringLiteral("no folder %1 to mount at").arg(folder);
    if (const QString made = MakeEmptyImage(image, 16); !made.isEmpty())
        return made;
    // Quick (-f): the image is all zeros already.
    const QString made =
        RunTool(SystemTool(QStringLiteral("mkntfs")),
                {QStringLiteral("-q"), QStringLiteral("-F"), QStringLiteral("-f"), image});
    if (!made.isEmpty())
        return QStringLiteral("no NTFS filesystem can be made: ") + made;
    QString problem;
    QString device;
    const int loop = AttachLoopDevice(image, device, problem);
    if (loop < 0)
        return problem;
    problem = mount(mounted, device, folder, options);
    ::close(loop); // ntfs-3g holds it now, or the device lets go of the image
    return problem;
}

TestNtfsInstall::Outcome TestNtfsInstall::load(const QString& sight, bool asPlayer)
{
    QProcess probe;
    probe.setWorkingDirectory(catalogue(asPlayer));
    if (asPlayer)
        probe.start(SystemTool(QStringLiteral("setpriv")),
                    {QStringLiteral("--reuid=%1").arg(Nobody),
                     QStringLiteral("--regid=%1").arg(NobodysGroup),
                     QStringLiteral("--clear-groups"), QStringLiteral("--"), Probe,
                     QStringLiteral("--load"), sight});
    else
        probe.start(Probe, {QStringLiteral("--load"), sight});
    Outcome outcome;
    if (!probe.waitForFinished(60000) || probe.exitStatus() != QProcess::NormalExit) {
        outcome.said = QStringLiteral("the probe did not end: ") + probe.errorString();
        return outcome;
    }
    outcome.status = probe.exitCode();
    outcome.said =
        QString::fromLocal8Bit(probe.readAllStandardOutput() + probe.readAllStandardError())
            .trimmed();
    return outcome;
}

QStringList TestNtfsInstall::simEntries() const
{
    return FolderEntries(sim());
}

void TestNtfsInstall::initTestCase()
{
    if (const QString missing = LoopImagesUnavailable(); !missing.isEmpty())
        SKIP_OR_FAIL_UNDER_CI(missing);
    if (!QFile::exists(QStringLiteral("/dev/fuse")))
        SKIP_OR_FAIL_UNDER_CI("this machine has no FUSE (/dev/fuse)");
    if (SystemTool(QStringLiteral("mkntfs")).isEmpty() ||
        SystemTool(QStringLiteral("ntfs-3g")).isEmpty() ||
        SystemTool(QStringLiteral("umount")).isEmpty() ||
        SystemTool(QStringLiteral("setpriv")).isEmpty())
        SKIP_OR_FAIL_UNDER_CI("mkntfs or ntfs-3g (the package ntfs-3g), or umount or setpriv "
                              "(util-linux) is not installed");
    if (const QString missing = EnterOwnMountNamespace(); !missing.isEmpty())
        SKIP_OR_FAIL_UNDER_CI(missing);
    QVERIFY(root_.isValid());
    image_ = root_.filePath(QStringLiteral("ntfs.img"));
    live_ = root_.filePath(QStringLiteral("live"));
    after_ = root_.filePath(QStringLiteral("after"));
    playersLive_ = root_.filePath(QStringLiteral("players"));
    QVERIFY(QDir().mkpath(after_));
    // The player, not root, opens files below: the way there must be open to them.
    QVERIFY(QFile::setPermissions(root_.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                    QFileDevice::ExeOwner | QFileDevice::ExeOther |
                                                    QFileDevice::ExeGroup));
    mounted_ = std::make_unique<Mount>();
    QString problem = mountNewVolume(*mounted_, image_, live_);
    if (!problem.isEmpty()) {
        mounted_.reset();
        SKIP_OR_FAIL_UNDER_CI(problem);
    }
    playersMounted_ = std::make_unique<Mount>();
    problem =
        mountNewVolume(*playersMounted_, root_.filePath(QStringLiteral("players.img")),
                       playersLive_, QStringLiteral("uid=%1,gid=%2").arg(Nobody).arg(NobodysGroup));
    if (!problem.isEmpty()) {
        playersMounted_.reset();
        SKIP_OR_FAIL_UNDER_CI(problem);
    }
    // What makes this filesystem the one under test: it has no unnamed files.
    QVERIFY(QDir().mkpath(sim()));
    const int unnamed = ::open(QFile::encodeName(sim()).constData(), O_TMPFILE | O_RDWR, 0600);
    const int error = errno;
    if (unnamed >= 0)
        ::close(unnamed);
    QVERIFY2(unnamed < 0 && error == EOPNOTSUPP,
             "this NTFS mount makes unnamed files, so the installation would not write a named "
             "one");
}

void TestNtfsInstall::init()
{
    // A simulator's folder with only the catalogue and the old gunsight, on a volume with room;
    // the same on the player's volume.
    QFile::remove(live_ + QStringLiteral("/filler"));
    for (const bool player : {false, true}) {
        QDir(sim(player)).removeRecursively();
        WriteFileOrFail(catalogue(player) + QStringLiteral("/Sights/Revi C12D.spt"), Fresh);
        WriteFileOrFail(sim(player) + QStringLiteral("/gunsight.spt"), Old);
    }
}

void TestNtfsInstall::cleanupTestCase()
{
    if (playersMounted_)
        QCOMPARE(unmount(*playersMounted_), QString());
    if (mounted_)
        QCOMPARE(unmount(*mounted_), QString());
}

void TestNtfsInstall::installsUnderTheNameFound_data()
{
    QTest::addColumn<QString>("before"); // the gunsight file's name before, or "" for none
    QTest::addColumn<QString>("after");
    QTest::newRow("over gunsight.spt") << "gunsight.spt"
                                       << "gunsight.spt";
    QTest::newRow("GUNSIGHT.SPT replaced under its name") << "GUNSIGHT.SPT"
                                                          << "GUNSIGHT.SPT";
    QTest::newRow("the first gunsight") << ""
                                        << "gunsight.spt";
}

void TestNtfsInstall::installsUnderTheNameFound()
{
    QFETCH(QString, before);
    QFETCH(QString, after);
    QVERIFY(QFile::remove(sim() + QStringLiteral("/gunsight.spt")));
    if (!before.isEmpty())
        WriteFileOrFail(sim() + u'/' + before, Old);

    const Outcome outcome = load(QStringLiteral("Revi C12D"));
    QCOMPARE(outcome.said, QStringLiteral("installed"));
    QCOMPARE(outcome.status, 0);
    QCOMPARE(simEntries(), Sorted({after, QStringLiteral("ZRV")}));
    QVERIFY2(
        contents(sim() + u'/' + after) == Fresh,
        qPrintable(after + QStringLiteral(" holds ") + describe(contents(sim() + u'/' + after))));
}

void TestNtfsInstall::fullVolumeKeepsTheOldGunsight_data()
{
    QTest::addColumn<qint64>("room"); // bytes left free for the new gunsight
    QTest::newRow("no room at all") << qint64(0);
    QTest::newRow("room for half the sight") << qint64(Fresh.size() / 2);
}

// The volume filled up by another file, then as much of it freed as the case leaves room: the
// new gunsight file's writes meet the full volume.
void TestNtfsInstall::fullVolumeKeepsTheOldGunsight()
{
    QFETCH(qint64, room);
    QFile filler(live_ + QStringLiteral("/filler"));
    QVERIFY(filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered));
    const QByteArray block(1024 * 1024, 'x');
    while (filler.write(block) == block.size()) {
    }
    QVERIFY2(filler.resize(filler.size() - room), qPrintable(filler.errorString()));
    filler.close();

    const Outcome outcome = load(QStringLiteral("Revi C12D"));
    QCOMPARE(outcome.status, 1);
    QVERIFY2(outcome.said.contains(QStringLiteral("No space left on device")),
             qPrintable(QStringLiteral("the probe said: ") + outcome.said));
    QCOMPARE(simEntries(), Sorted({QStringLiteral("gunsight.spt"), QStringLiteral("ZRV")}));
    QVERIFY2(contents(sim() + QStringLiteral("/gunsight.spt")) == Old,
             qPrintable(QStringLiteral("gunsight.spt holds ") +
                        describe(contents(sim() + QStringLiteral("/gunsight.spt")))));
}

// What an installation that crashed while writing left on a filesystem without unnamed files
// goes with the next one; the file of an installation that still runs stays.
void TestNtfsInstall::crashLeftoverTidied()
{
    const QString crashed = QStringLiteral("gunsight.spt.zrv-%1").arg(EndedProcess());
    const QString running = QStringLiteral("gunsight.spt.zrv-%1").arg(::getpid());
    WriteFileOrFail(sim() + u'/' + crashed, Fresh.left(70000));
    WriteFileOrFail(sim() + u'/' + running, Fresh.left(100));

    const Outcome outcome = load(QStringLiteral("Revi C12D"));
    QCOMPARE(outcome.said, QStringLiteral("installed"));
    QCOMPARE(simEntries(),
             Sorted({QStringLiteral("gunsight.spt"), running, QStringLiteral("ZRV")}));
    QVERIFY(contents(sim() + QStringLiteral("/gunsight.spt")) == Fresh);
}

namespace
{
// Windows' attributes of a file as ntfs-3g shows them: read-only 0x01, hidden 0x02, system 0x04,
// archive 0x20 (a plain file's).
constexpr char Attributes[] = "system.ntfs_attrib_be";

qint64 attributesOf(const QString& path)
{
    unsigned char value[4];
    if (::getxattr(QFile::encodeName(path).constData(), Attributes, value, sizeof value) !=
        sizeof value)
        return -1;
    return qint64(value[0]) << 24 | qint64(value[1]) << 16 | qint64(value[2]) << 8 | value[3];
}

bool setAttributes(const QString& path, quint32 attributes)
{
    const unsigned char value[4] = {
        static_cast<unsigned char>(attributes >> 24), static_cast<unsigned char>(attributes >> 16),
        static_cast<unsigned char>(attributes >> 8), static_cast<unsigned char>(attributes)};
    return ::setxattr(QFile::encodeName(path).constData(), Attributes, value, sizeof value, 0) ==
               0 &&
           attributesOf(path) == attributes;
}
} // namespace

void TestNtfsInstall::readOnlyAttributeRefused_data()
{
    QTest::addColumn<bool>("asPlayer"); // on the player's volume, as the player; else as root
    QTest::newRow("as root") << false;
    QTest::newRow("as the player, on a volume mounted for them") << true;
}

// Windows' read-only attribute protects the file on Windows, which refuses to replace it; so
// does ZRV on Linux, whose permission bits say nothing of it here.
void TestNtfsInstall::readOnlyAttributeRefused()
{
    QFETCH(bool, asPlayer);
    const QString gunsight = sim(asPlayer) + QStringLiteral("/gunsight.spt");
    QVERIFY(setAttributes(gunsight, 0x21));

    const Outcome outcome = load(QStringLiteral("Revi C12D"), asPlayer);
    QCOMPARE(outcome.said,
             QStringLiteral("70 the simulator's folder or its gunsight file is write-protected"));
    QCOMPARE(outcome.status, 1);
    QCOMPARE(FolderEntries(sim(asPlayer)),
             Sorted({QStringLiteral("gunsight.spt"), QStringLiteral("ZRV")}));
    QVERIFY(contents(gunsight) == Old);
    QCOMPARE(attributesOf(gunsight), qint64(0x21));
}

void TestNtfsInstall::attributesKept_data()
{
    QTest::addColumn<int>("attributes"); // the old gunsight's
    QTest::addColumn<bool>("asPlayer");
    for (const bool player : {false, true}) {
        const char* who = player ? "as the player" : "as root";
        QTest::addRow("hidden, %s", who) << 0x22 << player;
        QTest::addRow("system, %s", who) << 0x24 << player;
        QTest::addRow("hidden and system, %s", who) << 0x26 << player;
        QTest::addRow("a plain file, %s", who) << 0x20 << player;
    }
}

// The new gunsight takes the old one's place with its attributes, as Windows keeps them on a
// file written over. (A file just written is one to archive: ntfs-3g marks it so, as Windows
// does.)
void TestNtfsInstall::attributesKept()
{
    QFETCH(int, attributes);
    QFETCH(bool, asPlayer);
    const QString gunsight = sim(asPlayer) + QStringLiteral("/gunsight.spt");
    QVERIFY(setAttributes(gunsight, quint32(attributes)));

    const Outcome outcome = load(QStringLiteral("Revi C12D"), asPlayer);
    QCOMPARE(outcome.said, QStringLiteral("installed"));
    QCOMPARE(FolderEntries(sim(asPlayer)),
             Sorted({QStringLiteral("gunsight.spt"), QStringLiteral("ZRV")}));
    QVERIFY(contents(gunsight) == Fresh);
    QCOMPARE(QString::number(attributesOf(gunsight) & 0x27, 16),
             QString::number(attributes & 0x27, 16));
}

// A Windows partition mounted read-only, as ntfs-3g mounts one that Windows left hibernated: no
// permission is at fault, so the report gives the system's own reason, and the code whose advice
// is to mount it for writing.
void TestNtfsInstall::readOnlyVolumeGivesItsReason()
{
    const QString image = root_.filePath(QStringLiteral("read-only.img"));
    const QString folder = root_.filePath(QStringLiteral("read-only"));
    const QString sim = folder + QStringLiteral("/European Air War");
    {
        Mount writable;
        QCOMPARE(mountNewVolume(writable, image, folder), QString());
        WriteFileOrFail(sim + QStringLiteral("/ZRV/Sights/Revi C12D.spt"), Fresh);
        WriteFileOrFail(sim + QStringLiteral("/gunsight.spt"), Old);
        QCOMPARE(unmount(writable), QString());
    }
    QString device;
    QString problem;
    const int loop = AttachLoopDevice(image, device, problem);
    QVERIFY2(loop >= 0, qPrintable(problem));
    Mount readOnly;
    problem = mount(readOnly, device, folder, QStringLiteral("ro"));
    ::close(loop);
    QVERIFY2(problem.isEmpty(), qPrintable(problem));

    QProcess probe;
    probe.setWorkingDirectory(sim + QStringLiteral("/ZRV"));
    probe.start(Probe, {QStringLiteral("--load"), QStringLiteral("Revi C12D")});
    QVERIFY(probe.waitForFinished(60000));
    const QString said = QString::fromLocal8Bit(probe.readAllStandardOutput()).trimmed();
    const QByteArray kept = contents(sim + QStringLiteral("/gunsight.spt"));
    const QStringList entries = FolderEntries(sim);
    QCOMPARE(unmount(readOnly), QString());
    QCOMPARE(said, QStringLiteral("%1 the new gunsight file cannot be written there (%2)")
                       .arg(int(FailureCode::DeviceUnavailable))
                       .arg(qt_error_string(EROFS)));
    QCOMPARE(probe.exitCode(), 1);
    QVERIFY(kept == Old);
    QCOMPARE(entries, Sorted({QStringLiteral("gunsight.spt"), QStringLiteral("ZRV")}));
}

void TestNtfsInstall::powerCutAtSuccessKeepsTheNewGunsight_data()
{
    QTest::addColumn<int>("trial");
    for (int trial = 1; trial <= 3; ++trial)
        QTest::addRow("trial %d", trial) << trial;
}

// The power fails the instant the installation has called itself done, when the window shows
// "Loaded": the disk holds what the image holds then, whatever the device's cache holds is lost.
// Mounted again, as at the next start, it holds the new gunsight, and no other file.
void TestNtfsInstall::powerCutAtSuccessKeepsTheNewGunsight()
{
    const QString said = root_.filePath(QStringLiteral("probe.out"));
    const QByteArray probe = QFile::encodeName(Probe);
    const QByteArray folder = QFile::encodeName(catalogue());
    const pid_t child = ::fork();
    QVERIFY2(child >= 0, qPrintable(qt_error_string(errno)));
    if (child == 0) {
        const int out = ::open(QFile::encodeName(said).constData(),
                               O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        if (out < 0 || ::dup2(out, STDOUT_FILENO) < 0 || ::chdir(folder.constData()) != 0)
            ::_exit(3);
        ::execl(probe.constData(), probe.constData(), "--stop-when-installed", "--load",
                "Revi C12D", static_cast<char*>(nullptr));
        ::_exit(3);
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
        // The power fails now.
        cut = QFile::copy(image_, copy);
        ::kill(child, SIGCONT);
    }
    const QString probeSaid = QString::fromLocal8Bit(contents(said)).trimmed();
    QVERIFY2(WIFEXITED(status) && WEXITSTATUS(status) == 0,
             qPrintable(QStringLiteral("the installation failed: ") + probeSaid));
    // Only a gunsight called safe on disk must survive the cut.
    QCOMPARE(probeSaid, QStringLiteral("installed"));
    QVERIFY2(cut, "the image was not copied at the cut");

    Mount again;
    const QString problem = mount(again, copy, after_);
    QVERIFY2(problem.isEmpty(), qPrintable(problem));
    const QString simAfter = after_ + QStringLiteral("/European Air War");
    const QByteArray bytes = contents(simAfter + QStringLiteral("/gunsight.spt"));
    const QStringList entries = FolderEntries(simAfter);
    QCOMPARE(unmount(again), QString());
    QFile::remove(copy);
    QCOMPARE(entries, Sorted({QStringLiteral("gunsight.spt"), QStringLiteral("ZRV")}));
    QVERIFY2(bytes == Fresh,
             qPrintable(QStringLiteral("after the cut gunsight.spt holds ") + describe(bytes)));
}

// ntfs-3g shows every file and link as the mount's, root's here, whoever made it, and a default
// mount lets everybody write every folder (0777): the owner says nothing, so no link at
// "gunsight.spt" is written through, another user's least of all, to a file only root may write.
void TestNtfsInstall::noLinkTrustedOnADefaultMount_data()
{
    QTest::addColumn<bool>("byAnotherUser");
    QTest::newRow("another user's link, shown as root's") << true;
    QTest::newRow("root's own link, in a folder everybody may write") << false;
}

void TestNtfsInstall::noLinkTrustedOnADefaultMount()
{
    QFETCH(bool, byAnotherUser);
    const QString victim = root_.filePath(QStringLiteral("root-only"));
    WriteFileOrFail(victim, "root's private file");
    QVERIFY(::chmod(QFile::encodeName(victim).constData(), 0600) == 0);
    const QString link = sim() + QStringLiteral("/gunsight.spt");
    QVERIFY(QFile::remove(link));
    if (byAnotherUser) {
        // Another user reaches the volume, as everyone does a desktop's mount.
        QVERIFY(::chmod(QFile::encodeName(root_.path()).constData(), 0755) == 0);
        const ChildOutcome made = RunInChild([&] {
            if (!BecomeNobody())
                return QByteArray("cannot become nobody");
            return ::symlink(QFile::encodeName(victim).constData(),
                             QFile::encodeName(link).constData()) == 0
                       ? QByteArray("linked")
                       : qt_error_string(errno).toUtf8();
        });
        QVERIFY2(made.ran, qPrintable(made.problem));
        QCOMPARE(made.output, QByteArray("linked"));
    } else {
        QVERIFY(::symlink(QFile::encodeName(victim).constData(),
                          QFile::encodeName(link).constData()) == 0);
    }
    struct stat st {
    };
    QVERIFY(::lstat(QFile::encodeName(link).constData(), &st) == 0 && S_ISLNK(st.st_mode));
    QCOMPARE(st.st_uid, uid_t(0)); // the mount's, whoever made it

    const Outcome outcome = load(QStringLiteral("Revi C12D"));
    QVERIFY2(outcome.status != 0, qPrintable(outcome.said));
    QVERIFY2(outcome.said.contains(QStringLiteral("another user could")), qPrintable(outcome.said));
    QCOMPARE(contents(victim), QByteArray("root's private file"));
    QCOMPARE(simEntries(), Sorted({QStringLiteral("ZRV"), QStringLiteral("gunsight.spt")}));
}

QString TestNtfsInstall::remount(const QString& options)
{
    if (mounted_) {
        const QString problem = unmount(*mounted_);
        mounted_.reset();
        if (!problem.isEmpty())
            return problem;
    }
    // The loop device let go of the image when ntfs-3g ended: attached again.
    QString problem;
    QString device;
    const int loop = AttachLoopDevice(image_, device, problem);
    if (loop < 0)
        return problem;
    mounted_ = std::make_unique<Mount>();
    problem = mount(*mounted_, device, live_, options);
    ::close(loop);
    if (!problem.isEmpty())
        mounted_.reset();
    return problem;
}

// Where ntfs-3g keeps no owners, the folder a link stands in tells whether anyone else could
// have put it there: a mount whose folders their group may write (umask=002, as for a group of
// players) trusts no link, not even root's; one whose folders nobody else may write does.
void TestNtfsInstall::linkTrustedByTheMountsPermissions_data()
{
    QTest::addColumn<QString>("options");
    QTest::addColumn<bool>("installs");
    QTest::newRow("folders their group may write (umask=002)") << "umask=002" << false;
    QTest::newRow("folders nobody else may write (umask=022)") << "umask=022" << true;
}

void TestNtfsInstall::linkTrustedByTheMountsPermissions()
{
    QFETCH(QString, options);
    QFETCH(bool, installs);
    QCOMPARE(remount(options), QString());
    const QString target = root_.filePath(QStringLiteral("root's gunsight"));
    WriteFileOrFail(target, Old);
    const QString link = sim() + QStringLiteral("/gunsight.spt");
    QVERIFY(QFile::remove(link));
    QVERIFY(::symlink(QFile::encodeName(target).constData(), QFile::encodeName(link).constData()) ==
            0);
    const Outcome outcome = load(QStringLiteral("Revi C12D"));
    QCOMPARE(remount({}), QString()); // as every other case has it
    if (installs) {
        QCOMPARE(outcome.said, QStringLiteral("installed"));
        QCOMPARE(describe(contents(target)), describe(Fresh));
        return;
    }
    QVERIFY2(outcome.status != 0, qPrintable(outcome.said));
    QVERIFY2(outcome.said.contains(QStringLiteral("another user could")), qPrintable(outcome.said));
    QCOMPARE(describe(contents(target)), describe(Old));
}

QTEST_GUILESS_MAIN(TestNtfsInstall)
#include "tst_ntfs_install.moc"
