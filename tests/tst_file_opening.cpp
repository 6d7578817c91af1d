#include "ChildProcess.h"
#include "FaultSetup.h"
#include "FileFailure.h"
#include "FileOpening.h"
#include "FolderListings.h"
#include "OpenFolder.h"
#include "TestCatalogue.h"

#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <cstring>
#include <sched.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

// A file is looked at before anything opens it, and only a regular file is opened, through that
// look: a device node, a FIFO or a socket put in a catalogue file's place is never opened for
// reading or writing (the open of some devices acts by itself; a pack unpacked by root can hold
// them), and says what it is. A library loaded before the C library records every open the real
// programs ask for (tests/support/record-opens.cpp). The names in two folders that differ only
// in letter case are two listings, as on POSIX they are two folders.
class TestFileOpening : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void specialFileNeverOpened_data();
    void specialFileNeverOpened();
    void entryOfASpecialFile_data();
    void entryOfASpecialFile();
    void regularFileKeepsItsLook();
    void withoutProcNothingIsMissing_data();
    void withoutProcNothingIsMissing();
    void givenPathIsLookedAtFirst_data();
    void givenPathIsLookedAtFirst();
    void caseTwinFoldersListedApart_data();
    void caseTwinFoldersListedApart();
    void caseTwinFoldersInTheChecker();
};

namespace
{
enum class Special { NullDevice, Ptmx, Fifo, Socket, RegularFile };
enum class Road { Checker, InstallProbe };
} // namespace
Q_DECLARE_METATYPE(Special)
Q_DECLARE_METATYPE(Road)

namespace
{
// Puts `special` at `path` (a FIFO, or a device node as root), or a file with `content`; the
// system's reason when it cannot.
QString make(Special special, const QString& path, const QByteArray& content)
{
    QFile::remove(path);
    const QByteArray native = QFile::encodeName(path);
    int made = 0;
    switch (special) {
    case Special::NullDevice:
        made = ::mknod(native.constData(), S_IFCHR | 0666, makedev(1, 3));
        break;
    case Special::Ptmx:
        made = ::mknod(native.constData(), S_IFCHR | 0666, makedev(5, 2));
        break;
    case Special::Fifo:
        made = ::mkfifo(native.constData(), 0666);
        break;
    case Special::Socket: {
        // A socket's file stays when its socket is closed.
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        if (size_t(native.size()) >= sizeof address.sun_path)
            return QStringLiteral("the path is too long for a socket");
        std::memcpy(address.sun_path, native.constData(), size_t(native.size()));
        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        made = fd < 0 ? -1 : ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
        const int error = errno;
        if (fd >= 0)
            ::close(fd);
        errno = error;
        break;
    }
    case Special::RegularFile:
        WriteFileOrFail(path, content);
        break;
    }
    return made == 0 ? QString() : qt_error_string(errno);
}

// What a reader is told of `special`, as it ends "it is %1, not a regular file".
QString whatItIs(Special special)
{
    switch (special) {
    case Special::Fifo:
        return QStringLiteral("a FIFO");
    case Special::Socket:
        return QStringLiteral("a socket");
    default:
        return QStringLiteral("a device");
    }
}

// Whether the filesystem of `folder` takes device nodes for devices (no "nodev" mount).
bool allowsDevices(const QString& folder)
{
    struct statvfs st {
    };
    return ::statvfs(QFile::encodeName(folder).constData(), &st) == 0 && !(st.f_flag & ST_NODEV);
}

// A catalogue whose one record's sight, preview, placeholder and lists are all there.
void writeCatalogue(const TestCatalogue& catalogue)
{
    catalogue.write(QStringLiteral("countries.txt"), "RAF\r\n");
    catalogue.write(QStringLiteral("years.txt"), "1940\r\n");
    catalogue.write(QStringLiteral("RAF.txt"), "Spitfire,1940,GM2\r\n");
    catalogue.write(QStringLiteral("Sights/GM2.spt"), "SPT");
    catalogue.writePicture(QStringLiteral("Sights/GM2.bmp"), qRgb(0, 128, 0));
    catalogue.writePicture(QStringLiteral("Nopic.bmp"), qRgb(128, 128, 128));
}

struct Run {
    QString output;
    QStringList opened; // the paths opened for reading or writing, as the recorder saw them
    QStringList looked; // the paths looked at with O_PATH
    QString problem;
};

// Runs `program` in the catalogue folder with every open recorded.
Run recorded(const QString& program, const QStringList& arguments, const QString& folder)
{
    Run run;
#ifndef ZRV_RECORD_OPENS
    Q_UNUSED(program);
    Q_UNUSED(arguments);
    Q_UNUSED(folder);
    run.problem = QStringLiteral("no recorder of opens is built here");
#else
    QTemporaryDir scratch;
    const QString log = scratch.filePath(QStringLiteral("opens.log"));
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("LD_PRELOAD"), QStringLiteral(ZRV_RECORD_OPENS));
    environment.insert(QStringLiteral("ZRV_OPENS_LOG"), log);
    // A sanitizer's runtime would refuse to come after the recorder.
    environment.insert(QStringLiteral("ASAN_OPTIONS"),
                       environment.value(QStringLiteral("ASAN_OPTIONS")) +
                           QStringLiteral(":verify_asan_link_order=0"));
    QProcess process;
    process.setProcessEnvironment(environment);
    process.setWorkingDirectory(folder);
    process.start(program, arguments);
    if (!process.waitForFinished(30000)) {
        run.problem = program + QStringLiteral(" did not finish: ") + process.errorString();
        process.kill();
        process.waitForFinished();
        return run;
    }
    run.output =
        QString::fromUtf8(process.readAllStandardOutput() + process.readAllStandardError());
    QFile opens(log);
    if (!opens.open(QIODevice::ReadOnly)) {
        run.problem = QStringLiteral("nothing was recorded");
        return run;
    }
    for (const QByteArray& line : opens.readAll().split('\n')) {
        const QString path = QDir::cleanPath(QFile::decodeName(line.mid(5)));
        if (line.startsWith("open "))
            run.opened.append(path);
        else if (line.startsWith("look "))
            run.looked.append(path);
    }
#endif
    return run;
}
} // namespace

void TestFileOpening::initTestCase()
{
    // Device nodes are made in the scratch folders: where those lie on a filesystem mounted
    // "nodev" (as /tmp often is), in the working folder (the build folder) instead.
    if (!allowsDevices(QDir::tempPath())) {
        const QString here = QDir::current().filePath(QStringLiteral("file-opening-scratch"));
        QVERIFY(QDir().mkpath(here));
        qputenv("TMPDIR", QFile::encodeName(here));
    }
}

void TestFileOpening::specialFileNeverOpened_data()
{
    QTest::addColumn<Special>("special");
    QTest::addColumn<QString>("name");
    QTest::addColumn<Road>("road");
    QTest::addColumn<QString>("said"); // how the program's report names the file

    const std::pair<Special, const char*> specials[] = {
        {Special::NullDevice, "a device (c 1 3)"},
        {Special::Ptmx, "a ptmx device (c 5 2)"},
        {Special::Fifo, "a FIFO"},
        {Special::Socket, "a socket"},
        {Special::RegularFile, "a regular file, as a control"},
    };
    for (const auto& [special, what] : specials) {
        QTest::addRow("zrv-check, %s as countries.txt", what)
            << special << "countries.txt" << Road::Checker << "countries.txt: ";
        QTest::addRow("zrv-check, %s as a sight", what)
            << special << "Sights/GM2.spt" << Road::Checker << "\"Sights/GM2.spt\"";
        QTest::addRow("zrv-check, %s as a preview", what)
            << special << "Sights/GM2.bmp" << Road::Checker << "\"Sights/GM2.bmp\"";
        QTest::addRow("Load Gunsight, %s as the sight", what)
            << special << "Sights/GM2.spt" << Road::InstallProbe << "";
    }
}

void TestFileOpening::specialFileNeverOpened()
{
    QFETCH(Special, special);
    QFETCH(QString, name);
    QFETCH(Road, road);
    QFETCH(QString, said);
    if ((special == Special::NullDevice || special == Special::Ptmx) && ::geteuid() != 0)
        SKIP_OR_FAIL_UNDER_CI(QStringLiteral("device nodes are made by root alone"));
    TestCatalogue catalogue;
    if (!allowsDevices(catalogue.dataFolder()))
        SKIP_OR_FAIL_UNDER_CI(QStringLiteral("no scratch folder here allows device nodes"));
    writeCatalogue(catalogue);
    const QString path = QDir::cleanPath(catalogue.dataFolder() + u'/' + name);
    const QString problem = make(special, path, name.endsWith(u".bmp") ? QByteArray() : "SPT");
    QVERIFY2(problem.isEmpty(), qPrintable(problem));
    if (special == Special::RegularFile && name.endsWith(u".bmp"))
        catalogue.writePicture(name, qRgb(0, 128, 0));

    const Run run =
        road == Road::Checker
            ? recorded(QStringLiteral(ZRV_CHECK), {catalogue.dataFolder()}, catalogue.dataFolder())
            : recorded(QStringLiteral(ZRV_INSTALL_PROBE),
                       {QStringLiteral("--load"), QStringLiteral("GM2")}, catalogue.dataFolder());
    if (!run.problem.isEmpty())
        SKIP_OR_FAIL_UNDER_CI(run.problem);
    // The recorder saw the file looked at, so that its silence on an open is worth something.
    QVERIFY2(run.looked.contains(path), qPrintable(run.looked.join(u'\n')));
    if (special == Special::RegularFile) {
        QVERIFY2(run.opened.contains(path), qPrintable(run.opened.join(u'\n')));
        QVERIFY2(!run.output.contains(QStringLiteral("not a regular file")),
                 qPrintable(run.output));
        return;
    }
    QVERIFY2(!run.opened.contains(path),
             qPrintable(QStringLiteral("%1 was opened:\n%2").arg(path, run.output)));
    const QString why = QStringLiteral("the file cannot be read (it is %1, not a regular file)")
                            .arg(whatItIs(special));
    QVERIFY2(run.output.contains(why), qPrintable(run.output));
    QVERIFY2(!run.output.contains(QStringLiteral("does not exist")), qPrintable(run.output));
    if (road == Road::InstallProbe) {
        QVERIFY2(run.output.startsWith(QString::number(int(FailureCode::PathFileAccessError))),
                 qPrintable(run.output));
        QVERIFY2(!QFileInfo::exists(catalogue.gunsightTarget()), "a gunsight was installed");
    } else {
        QVERIFY2(run.output.contains(said), qPrintable(run.output));
    }
}

void TestFileOpening::entryOfASpecialFile_data()
{
    QTest::addColumn<Special>("special");
    QTest::addColumn<int>("kind");
    QTest::newRow("a device (c 1 3)") << Special::NullDevice << int(FolderEntry::Other);
    // Opened, a ptmx node outside /dev finds no "pts" beside it and answers that there is no
    // such file.
    QTest::newRow("a ptmx device (c 5 2)") << Special::Ptmx << int(FolderEntry::Other);
    QTest::newRow("a FIFO") << Special::Fifo << int(FolderEntry::Other);
    // Opened, a socket's file answers that there is no such device.
    QTest::newRow("a socket") << Special::Socket << int(FolderEntry::Other);
    QTest::newRow("a regular file, as a control")
        << Special::RegularFile << int(FolderEntry::RegularFile);
}

// What the open folder tells of the entry, and the failure a reader is told.
void TestFileOpening::entryOfASpecialFile()
{
    QFETCH(Special, special);
    QFETCH(int, kind);
    if ((special == Special::NullDevice || special == Special::Ptmx) && ::geteuid() != 0)
        SKIP_OR_FAIL_UNDER_CI(QStringLiteral("device nodes are made by root alone"));
    QTemporaryDir scratch;
    QVERIFY(scratch.isValid());
    if (!allowsDevices(scratch.path()))
        SKIP_OR_FAIL_UNDER_CI(QStringLiteral("no scratch folder here allows device nodes"));
    const QString path = scratch.filePath(QStringLiteral("gm2.spt"));
    const QString problem = make(special, path, "SPT");
    QVERIFY2(problem.isEmpty(), qPrintable(problem));

    FolderEntry opened;
    const OpenFolder folder = OpenFolder::atPath(scratch.path(), opened);
    QVERIFY(folder.isOpen());
    FolderEntry entry;
    const std::shared_ptr<OpenedFile> file = folder.file(QStringLiteral("gm2.spt"), entry);
    QCOMPARE(int(entry.kind), kind);
    QCOMPARE(bool(file), special == Special::RegularFile);
    struct stat st {
    };
    QCOMPARE(::lstat(QFile::encodeName(path).constData(), &st), 0);
    QVERIFY(entry.identity.known);
    QCOMPARE(entry.identity.inode, quint64(st.st_ino));
    QCOMPARE(entry.identity.device, quint64(st.st_dev));
    if (special == Special::RegularFile)
        return;
    QCOMPARE(entry.reason, whatItIs(special));

    // A reader of the same file by a given path is told the same.
    RegularFile reading;
    try {
        OpenForReading(reading, FileToRead::givenPath(path), FileRole::Sight);
        QFAIL("it was read");
    } catch (const FileFailure& failure) {
        QCOMPARE(failure.code(), FailureCode::PathFileAccessError);
        QCOMPARE(failure.reason(),
                 QStringLiteral("the file cannot be read (it is %1, not a regular file)")
                     .arg(whatItIs(special)));
    }
}

// The look the lookup is given of a file is that file's: its identity, its count of names, and
// the bytes then read through what was opened.
void TestFileOpening::regularFileKeepsItsLook()
{
    QTemporaryDir scratch;
    QVERIFY(scratch.isValid());
    const QString path = scratch.filePath(QStringLiteral("gm2.spt"));
    WriteFileOrFail(path, "the sight");
    QCOMPARE(::link(QFile::encodeName(path).constData(),
                    QFile::encodeName(scratch.filePath(QStringLiteral("second name"))).constData()),
             0);
    FolderEntry opened;
    const OpenFolder folder = OpenFolder::atPath(scratch.path(), opened);
    QVERIFY(folder.isOpen());
    FolderEntry entry;
    const std::shared_ptr<OpenedFile> file = folder.file(QStringLiteral("gm2.spt"), entry);
    QVERIFY(file);
    QCOMPARE(entry.kind, FolderEntry::RegularFile);
    QCOMPARE(entry.identity.names, quint64(2));
    // Renamed away and another put in its place: what was opened is still the file looked at.
    QVERIFY(QFile::rename(path, scratch.filePath(QStringLiteral("moved"))));
    WriteFileOrFail(path, "another file");
    QFile reading;
    QString reason;
    QVERIFY2(file->openInto(reading, QIODevice::ReadOnly, reason), qPrintable(reason));
    QCOMPARE(reading.readAll(), QByteArray("the sight"));
    // Each reader reads from the start.
    QFile again;
    QVERIFY2(file->openInto(again, QIODevice::ReadOnly, reason), qPrintable(reason));
    QCOMPARE(again.readAll(), QByteArray("the sight"));
}

void TestFileOpening::withoutProcNothingIsMissing_data()
{
    QTest::addColumn<bool>("procMounted");
    QTest::newRow("/proc mounted, as a control") << true;
    QTest::newRow("/proc covered by an empty folder") << false;
}

// A file is opened through its look by the system's /proc: where /proc is not there (a chroot,
// a container), the file that is there cannot be read, and is never called missing. Played in a
// mount namespace of its own, where an empty tmpfs covers /proc.
void TestFileOpening::withoutProcNothingIsMissing()
{
    QFETCH(bool, procMounted);
    if (::geteuid() != 0)
        SKIP_OR_FAIL_UNDER_CI(QStringLiteral("a mount namespace is entered by root alone here"));
    QTemporaryDir scratch;
    QVERIFY(scratch.isValid());
    const QString path = scratch.filePath(QStringLiteral("gm2.spt"));
    WriteFileOrFail(path, "the sight");
    const ChildOutcome child = RunInChild([&] {
        QByteArray bytes;
        QDataStream out(&bytes, QIODevice::WriteOnly);
        if (::unshare(CLONE_NEWNS) != 0 ||
            ::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            (!procMounted && ::mount("zrv-no-proc", "/proc", "tmpfs", 0, "mode=0755") != 0)) {
            out << QStringLiteral("no mount namespace with /proc covered: ") +
                       qt_error_string(errno);
            return bytes;
        }
        FolderEntry opened;
        const OpenFolder folder = OpenFolder::atPath(scratch.path(), opened);
        FolderEntry entry;
        const bool kept = bool(folder.file(QStringLiteral("gm2.spt"), entry));
        QString reason;
        QByteArray read;
        try {
            RegularFile file;
            OpenForReading(file, FileToRead::givenPath(path), FileRole::Sight);
            read = file.readAll();
        } catch (const FileFailure& failure) {
            reason = failure.reason() +
                     (failure.isFileNotFound() ? QStringLiteral(" (missing)") : QString());
        }
        out << QString() << kept << int(entry.kind) << reason << read;
        return bytes;
    });
    QVERIFY2(child.ran, qPrintable(child.problem));
    QDataStream in(child.output);
    QString problem;
    bool kept = false;
    int kind = -1;
    QString reason;
    QByteArray read;
    in >> problem >> kept >> kind >> reason >> read;
    if (!problem.isEmpty())
        SKIP_OR_FAIL_UNDER_CI(problem);
    if (procMounted) {
        QVERIFY(kept);
        QCOMPARE(kind, int(FolderEntry::RegularFile));
        QCOMPARE(reason, QString());
        QCOMPARE(read, QByteArray("the sight"));
        return;
    }
    QVERIFY(!kept);
    QCOMPARE(kind, int(FolderEntry::Refused));
    QCOMPARE(reason, QStringLiteral("the file cannot be read (the system's /proc, through which "
                                    "the file looked at is opened, is not mounted)"));
}

void TestFileOpening::givenPathIsLookedAtFirst_data()
{
    QTest::addColumn<QString>("entry"); // what stands at the path
    QTest::addColumn<QString>("reason");
    QTest::newRow("a folder") << "folder"
                              << "the file cannot be read (a folder stands in its place)";
    QTest::newRow("nothing") << "nothing"
                             << "the file does not exist";
    QTest::newRow("a link to a regular file") << "link"
                                              << "";
    QTest::newRow("a regular file") << "file"
                                    << "";
}

// A given path follows links (a user gave it), and is read only when it leads to a regular file.
void TestFileOpening::givenPathIsLookedAtFirst()
{
    QFETCH(QString, entry);
    QFETCH(QString, reason);
    QTemporaryDir scratch;
    QVERIFY(scratch.isValid());
    const QString file = scratch.filePath(QStringLiteral("file"));
    WriteFileOrFail(file, "SPT");
    QVERIFY(QDir().mkpath(scratch.filePath(QStringLiteral("folder"))));
    QVERIFY(QFile::link(file, scratch.filePath(QStringLiteral("link"))));
    RegularFile reading;
    try {
        OpenForReading(reading, FileToRead::givenPath(scratch.filePath(entry)), FileRole::Sight);
        QVERIFY2(reason.isEmpty(), "it was read");
        QCOMPARE(reading.readAll(), QByteArray("SPT"));
    } catch (const FileFailure& failure) {
        QCOMPARE(failure.reason(), reason);
    }
}

void TestFileOpening::caseTwinFoldersListedApart_data()
{
    QTest::addColumn<bool>("throughOpenFolder");
    QTest::newRow("listed by path") << false;
    QTest::newRow("listed through the open folder") << true;
}

// "Old" and "OLD" are two folders here: each one's listing is its own, whichever is listed
// first, and neither hides a name of the other's.
void TestFileOpening::caseTwinFoldersListedApart()
{
    QFETCH(bool, throughOpenFolder);
    QTemporaryDir scratch;
    QVERIFY(scratch.isValid());
    const QString lower = scratch.filePath(QStringLiteral("Old"));
    const QString upper = scratch.filePath(QStringLiteral("OLD"));
    WriteFileOrFail(lower + QStringLiteral("/gm2.spt"), "lower");
    WriteFileOrFail(upper + QStringLiteral("/GM2.SPT"), "upper");
    WriteFileOrFail(upper + QStringLiteral("/Revi.spt"), "upper");

    FolderListings listings;
    QString reason;
    FolderEntry entry;
    const OpenFolder lowerOpen = OpenFolder::atPath(lower, entry);
    const OpenFolder upperOpen = OpenFolder::atPath(upper, entry);
    QVERIFY(lowerOpen.isOpen() && upperOpen.isOpen());
    const auto same = [&](const OpenFolder& open, const QString& path) {
        const QStringList* found = throughOpenFolder
                                       ? listings.sameIgnoringCase(open, u"Gm2.Spt", reason)
                                       : listings.sameIgnoringCase(path, u"Gm2.Spt", reason);
        return found ? *found : QStringList{QStringLiteral("unlisted: ") + reason};
    };
    QCOMPARE(same(lowerOpen, lower), QStringList{QStringLiteral("gm2.spt")});
    QCOMPARE(same(upperOpen, upper), QStringList{QStringLiteral("GM2.SPT")});
    QCOMPARE(same(lowerOpen, lower), QStringList{QStringLiteral("gm2.spt")});

    const QStringList* names = listings.names(upper, reason);
    QVERIFY2(names, qPrintable(reason));
    QStringList sorted = *names;
    sorted.sort();
    QCOMPARE(sorted, (QStringList{QStringLiteral("GM2.SPT"), QStringLiteral("Revi.spt")}));
    names = listings.names(lower, reason);
    QVERIFY2(names, qPrintable(reason));
    QCOMPARE(*names, QStringList{QStringLiteral("gm2.spt")});
}

// The checker, whose lookups share the listings of a run, finds the sight of each of two folders
// that differ only in letter case in its own folder.
void TestFileOpening::caseTwinFoldersInTheChecker()
{
    TestCatalogue catalogue;
    writeCatalogue(catalogue);
    catalogue.write(QStringLiteral("RAF.txt"),
                    "Spitfire,1940,Old\\GM2\r\nHurricane,1940,OLD\\gm2\r\n");
    catalogue.write(QStringLiteral("Sights/Old/gm2.spt"), "SPT");
    catalogue.write(QStringLiteral("Sights/OLD/GM2.SPT"), "SPT");
    catalogue.writePicture(QStringLiteral("Sights/Old/gm2.bmp"), qRgb(0, 128, 0));
    catalogue.writePicture(QStringLiteral("Sights/OLD/GM2.BMP"), qRgb(0, 128, 0));
    QProcess check;
    check.start(QStringLiteral(ZRV_CHECK), {catalogue.dataFolder()});
    QVERIFY(check.waitForFinished(30000));
    const QString printed =
        QString::fromUtf8(check.readAllStandardOutput() + check.readAllStandardError());
    QVERIFY2(check.exitStatus() == QProcess::NormalExit && check.exitCode() == 0,
             qPrintable(printed));
    for (const char* found : {"\"Sights/Old\\GM2.spt\" is found as \"Sights/Old/gm2.spt\"",
                              "\"Sights/Old\\GM2.bmp\" is found as \"Sights/Old/gm2.bmp\"",
                              "\"Sights/OLD\\gm2.spt\" is found as \"Sights/OLD/GM2.SPT\"",
                              "\"Sights/OLD\\gm2.bmp\" is found as \"Sights/OLD/GM2.BMP\""})
        QVERIFY2(printed.contains(QString::fromUtf8(found)), qPrintable(printed));
    QVERIFY2(!printed.contains(QStringLiteral(": warning: ")) &&
                 !printed.contains(QStringLiteral(": error: ")),
             qPrintable(printed));
}

QTEST_MAIN(TestFileOpening)
#include "tst_file_opening.moc"
