#include "ChildProcess.h"
#include "DialogRecorder.h"
#include "FatalReport.h"
#include "FaultSetup.h"
#include "FileFailure.h"
#include "FormProbe.h"
#include "GunsightInstall.h"
#include "TestCatalogue.h"

#include <QApplication>
#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>
#include <csignal>
#include <sched.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/statvfs.h>
#include <unistd.h>

// A disk that really fills up while the new gunsight is written, at every size of sight: below,
// at and above the write buffer of Qt's devices (16 KiB) and the copy's chunks (64 KiB). Two
// real faults, each in a child process of its own: a small tmpfs mounted over the simulator's
// folder in a mount namespace of the child's (as root, or in a user namespace of its own), which
// fails with "No space left on device"; and a file size limit (RLIMIT_FSIZE, for any user),
// which fails with "File too large". Whatever the room, the old gunsight stays as it was; and
// Load Gunsight in the window ends in the fatal report that says so.
class TestInstallFullDisk : public QObject
{
    Q_OBJECT
private slots:
    void keepsTheOldGunsight_data();
    void keepsTheOldGunsight();
    void loadGunsightEndsInTheReport_data();
    void loadGunsightEndsInTheReport();
};

namespace
{
enum class Fault { Tmpfs, FileSizeLimit };
enum class Room { None, OneByte, Half, OneByteShort, Exactly };
} // namespace
Q_DECLARE_METATYPE(Fault)
Q_DECLARE_METATYPE(Room)

namespace
{
constexpr qint64 OldSize = 20000;

qint64 roomFor(Room room, qint64 sight)
{
    switch (room) {
    case Room::None:
        return 0;
    case Room::OneByte:
        return 1;
    case Room::Half:
        return sight / 2;
    case Room::OneByteShort:
        return sight - 1;
    case Room::Exactly:
        break;
    }
    return sight;
}

bool writeProcFile(const char* path, const QByteArray& text)
{
    QFile file(QString::fromLatin1(path));
    return file.open(QIODevice::WriteOnly) && file.write(text) == text.size() && file.flush();
}

// Gives this child a mount namespace of its own, so that its mounts go with it.
QString enterMountNamespace()
{
    const uid_t uid = ::geteuid();
    const gid_t gid = ::getegid();
    if (::unshare(CLONE_NEWNS) != 0) {
        const QString asRoot = qt_error_string(errno);
        if (::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0)
            return QStringLiteral("no mount namespace for this test (%1), nor a user namespace "
                                  "(%2)")
                .arg(asRoot, qt_error_string(errno));
        if (!writeProcFile("/proc/self/setgroups", "deny") ||
            !writeProcFile("/proc/self/uid_map",
                           QByteArray::number(0) + ' ' + QByteArray::number(uid) + " 1") ||
            !writeProcFile("/proc/self/gid_map",
                           QByteArray::number(0) + ' ' + QByteArray::number(gid) + " 1"))
            return QStringLiteral("the user namespace cannot be mapped (%1)")
                .arg(qt_error_string(errno));
    }
    if (::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
        return QStringLiteral("mounts cannot be made private (%1)").arg(qt_error_string(errno));
    return {};
}

// Mounts a tmpfs of `bytes` (whole pages) over the folder, in this child's namespace.
QString mountTmpfs(const QString& folder, qint64 bytes)
{
    const QByteArray options = "size=" + QByteArray::number(bytes) + ",mode=0755";
    if (::mount("zrv-full-disk", QFile::encodeName(folder).constData(), "tmpfs",
                MS_NOSUID | MS_NODEV, options.constData()) != 0)
        return QStringLiteral("no tmpfs can be mounted (%1)").arg(qt_error_string(errno));
    return {};
}

qint64 freeBytes(const QString& folder)
{
    struct statvfs disk {
    };
    if (::statvfs(QFile::encodeName(folder).constData(), &disk) != 0)
        return -1;
    return qint64(disk.f_bavail) * qint64(disk.f_frsize);
}

// What the child found, sent back to the test.
struct Result {
    QString skip;    // the fault cannot be made here
    QString fixture; // the fault was made wrongly
    bool installed = false;
    QString report;
    int code = 0;
    int role = -1;
    QByteArray target;
    QStringList entries;
};

QByteArray encode(const Result& r)
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out << r.skip << r.fixture << r.installed << r.report << r.code << r.role << r.target
        << r.entries;
    return bytes;
}

Result decode(const QByteArray& bytes)
{
    Result r;
    QDataStream in(bytes);
    in >> r.skip >> r.fixture >> r.installed >> r.report >> r.code >> r.role >> r.target >>
        r.entries;
    return r;
}

// Makes the fault in the child, then writes the old gunsight and installs the sight.
Result installWithLittleRoom(Fault fault, qint64 room, const QString& sight, const QString& sim,
                             const QByteArray& old)
{
    Result r;
    const QString target = sim + QStringLiteral("/gunsight.spt");
    const qint64 page = ::sysconf(_SC_PAGESIZE);
    if (fault == Fault::Tmpfs) {
        r.skip = enterMountNamespace();
        if (!r.skip.isEmpty())
            return r;
        // A tmpfs counts whole pages: the old file's, and as many as fit into the room.
        const qint64 oldPages = (old.size() + page - 1) / page;
        const qint64 freePages = room / page;
        r.skip = mountTmpfs(sim, (oldPages + freePages) * page);
        if (!r.skip.isEmpty())
            return r;
        WriteFileOrFail(target, old);
        if (const qint64 free = freeBytes(sim); free != freePages * page) {
            r.fixture = QStringLiteral("the tmpfs has %1 bytes free, not %2")
                            .arg(QString::number(free), QString::number(freePages * page));
            return r;
        }
    } else {
        WriteFileOrFail(target, old);
        // Past the limit a write fails with EFBIG, instead of the signal that ends the process.
        std::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{rlim_t(room), rlim_t(room)};
        if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) {
            r.fixture = QStringLiteral("setrlimit: ") + qt_error_string(errno);
            return r;
        }
    }
    try {
        InstallGunsight(FileToRead::givenPath(sight), target);
        r.installed = true;
    } catch (const FileFailure& failure) {
        r.report = FatalReportText(failure);
        r.code = int(failure.code());
        r.role = int(failure.role());
    }
    QFile written(target);
    r.target = written.open(QIODevice::ReadOnly) ? written.readAll() : QByteArray("<unreadable>");
    r.entries =
        QDir(sim).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
    return r;
}
} // namespace

void TestInstallFullDisk::keepsTheOldGunsight_data()
{
    QTest::addColumn<Fault>("fault");
    QTest::addColumn<qint64>("size");
    QTest::addColumn<Room>("room");
    const std::pair<Fault, const char*> faults[] = {{Fault::Tmpfs, "full tmpfs"},
                                                    {Fault::FileSizeLimit, "file size limit"}};
    const std::pair<Room, const char*> rooms[] = {{Room::None, "no room"},
                                                  {Room::OneByte, "one byte of room"},
                                                  {Room::Half, "room for half"},
                                                  {Room::OneByteShort, "one byte short"},
                                                  {Room::Exactly, "room enough, as a control"}};
    // A real sight of a few KB, and the edges of the write buffer and of the copy's chunks.
    const qint64 sizes[] = {700,           16 * 1024 - 1, 16 * 1024,     16 * 1024 + 1,
                            64 * 1024 - 1, 64 * 1024,     64 * 1024 + 1, 3 * 64 * 1024 + 5};
    for (const auto& [fault, faultName] : faults)
        for (const qint64 size : sizes)
            for (const auto& [room, roomName] : rooms)
                QTest::addRow("%s, %lld-byte sight, %s", faultName, size, roomName)
                    << fault << size << room;
}

void TestInstallFullDisk::keepsTheOldGunsight()
{
    QFETCH(Fault, fault);
    QFETCH(qint64, size);
    QFETCH(Room, room);
    QTemporaryDir root;
    QVERIFY(root.isValid());
    const QString sight = root.filePath(QStringLiteral("tool/Sights/Revi.spt"));
    const QString sim = root.filePath(QStringLiteral("sim"));
    const QByteArray old = Noise(OldSize, 1940);
    const QByteArray sightBytes = Noise(size, 1944);
    WriteFileOrFail(sight, sightBytes);
    QVERIFY(QDir().mkpath(sim));
    qint64 free = roomFor(room, size);
    if (fault == Fault::Tmpfs && room == Room::Exactly) {
        const qint64 page = ::sysconf(_SC_PAGESIZE);
        free = (size + page - 1) / page * page;
    }

    const ChildOutcome child =
        RunInChild([&] { return encode(installWithLittleRoom(fault, free, sight, sim, old)); });
    QVERIFY2(child.ran, qPrintable(child.problem));
    const Result r = decode(child.output);
    if (!r.skip.isEmpty())
        SKIP_OR_FAIL_UNDER_CI(QStringLiteral("a full tmpfs cannot be made here: ") + r.skip);
    QVERIFY2(r.fixture.isEmpty(), qPrintable(r.fixture));

    QCOMPARE(r.entries, QStringList{"gunsight.spt"});
    if (room == Room::Exactly) {
        QVERIFY2(r.installed, qPrintable(r.report));
        QVERIFY(r.target == sightBytes);
        return;
    }
    QVERIFY2(!r.installed, "installed without room");
    QVERIFY2(r.target == old, qPrintable(QStringLiteral("gunsight.spt holds %1 bytes, not the "
                                                        "old %2")
                                             .arg(r.target.size())
                                             .arg(old.size())));
    QCOMPARE(r.code, int(fault == Fault::Tmpfs ? FailureCode::DiskFull : FailureCode::Overflow));
    QCOMPARE(r.role, int(FileRole::InstalledGunsight));
    const QString reason = fault == Fault::Tmpfs ? QStringLiteral("No space left on device")
                                                 : QStringLiteral("File too large");
    QVERIFY2(r.report.contains(QStringLiteral("File: ") +
                               QDir::toNativeSeparators(sim + QStringLiteral("/gunsight.spt"))),
             qPrintable(r.report));
    QVERIFY2(r.report.contains(reason), qPrintable(r.report));
}

void TestInstallFullDisk::loadGunsightEndsInTheReport_data()
{
    QTest::addColumn<qint64>("size");
    QTest::newRow("a sight of a few KB") << qint64(3000);
    QTest::newRow("a sight of one write buffer") << qint64(16 * 1024);
    QTest::newRow("a sight of a chunk and a byte") << qint64(64 * 1024 + 1);
}

// The whole road, as a player meets it: the simulator's folder and the catalogue on a tmpfs
// that has room for all but the last byte of the sight, the window on Qt's offscreen platform.
void TestInstallFullDisk::loadGunsightEndsInTheReport()
{
    QFETCH(qint64, size);
    QTemporaryDir root;
    QVERIFY(root.isValid());
    const QString sim = root.filePath(QStringLiteral("sim"));
    QVERIFY(QDir().mkpath(sim));
    const QString tool = sim + QStringLiteral("/tool");
    const QString target = sim + QStringLiteral("/gunsight.spt");
    const QByteArray old = Noise(OldSize, 1940);

    const ChildOutcome child = RunInChild([&] {
        QByteArray bytes;
        QDataStream out(&bytes, QIODevice::WriteOnly);
        QString skip = enterMountNamespace();
        if (skip.isEmpty())
            skip = mountTmpfs(sim, 4 * 1024 * 1024);
        if (!skip.isEmpty()) {
            out << skip;
            return bytes;
        }
        WriteFileOrFail(target, old);
        WriteOneSightCatalogue(tool, QStringLiteral("Revi"), Noise(size, 1944));
        QImage placeholder(16, 16, QImage::Format_RGB32);
        placeholder.fill(Qt::gray);
        placeholder.save(tool + QStringLiteral("/Nopic.bmp"), "BMP");
        // The room left: one byte short of the sight, in the whole pages a tmpfs counts.
        const qint64 page = ::sysconf(_SC_PAGESIZE);
        const qint64 room = (size - 1) / page * page;
        WriteFileOrFail(tool + QStringLiteral("/filler"), QByteArray(freeBytes(sim) - room, 'f'));
        const qint64 free = freeBytes(sim);

        qputenv("QT_QPA_PLATFORM", "offscreen");
        int argc = 1;
        char name[] = "tst_install_full_disk";
        char* argv[] = {name, nullptr};
        QApplication app(argc, argv);
        QDir::setCurrent(tool);
        DialogRecorder dialogs;
        auto* form = new Form1;
        form->Form_Load();
        PickAndLoad(form, QStringLiteral("RAF"), QStringLiteral("Spitfire"),
                    QStringLiteral("1940"));
        QFile written(target);
        out << QString() << free << room << dialogs.fatalExits() << dialogs.texts()
            << ControlOf<QLabel>(form, "Label2")->isVisible()
            << (written.open(QIODevice::ReadOnly) ? written.readAll() : QByteArray())
            << QDir(sim).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden |
                                   QDir::System);
        delete form;
        return bytes;
    });
    QVERIFY2(child.ran, qPrintable(child.problem));
    QDataStream in(child.output);
    QString skip;
    qint64 free = 0;
    qint64 room = 0;
    int fatalExits = 0;
    QStringList texts;
    bool labelShown = true;
    QByteArray installed;
    QStringList entries;
    in >> skip >> free >> room >> fatalExits >> texts >> labelShown >> installed >> entries;
    if (!skip.isEmpty())
        SKIP_OR_FAIL_UNDER_CI(QStringLiteral("a full tmpfs cannot be made here: ") + skip);
    QCOMPARE(free, room);

    QCOMPARE(fatalExits, 1);
    QCOMPARE(texts.size(), 1);
    const QString& report = texts.first();
    QVERIFY2(report.contains(QStringLiteral("File: ") + QDir::toNativeSeparators(target)),
             qPrintable(report));
    QVERIFY2(report.contains(QStringLiteral("No space left on device")), qPrintable(report));
    QVERIFY2(report.contains(QStringLiteral("Make room on the disk that holds the simulator")),
             qPrintable(report));
    QVERIFY(!labelShown);
    QVERIFY(installed == old);
    QCOMPARE(entries, (QStringList{"gunsight.spt", "tool"}));
}

QTEST_APPLESS_MAIN(TestInstallFullDisk)
#include "tst_install_full_disk.moc"
