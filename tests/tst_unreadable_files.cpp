#include "CatalogueCheck.h"
#include "ChildProcess.h"
#include "CountryFile.h"
#include "FatalReport.h"
#include "FaultSetup.h"
#include "FileFailure.h"
#include "FileLookup.h"
#include "FolderLayout.h"
#include "GunsightInstall.h"
#include "NameList.h"
#include "PreviewPicture.h"
#include "TestCatalogue.h"

#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <grp.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/sysmacros.h>
#include <unistd.h>

// A file that is there but cannot be opened is unreadable, for the system's reason, and never
// reported as missing: the code "file does not exist" stays for files that are not there,
// which the window tells apart ("Country file not found!"). Real faults: no read permission,
// a folder on the way that may not be searched (the file is then hidden, not missing), with
// the finding and reading done as the user "nobody" when the test runs as root (root reads
// any file), and a folder, a device node (a ptmx one among them) or a FIFO standing where the
// file should be: what is no regular file is said to be what it is, never missing.
class TestUnreadableFiles : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void reportedAsUnreadable_data();
    void reportedAsUnreadable();
    void checkerCallsItUnreadable();
    void checkerSaysWhyItCannotRead_data();
    void checkerSaysWhyItCannotRead();

private:
    // zrv-check, copied where the user nobody may run it: the build folder may lie in a folder
    // that nobody may enter, such as a home folder of mode 0700.
    QTemporaryDir programs_;
    QString checker_;
};

namespace
{
enum class Fault {
    NoReadPermission,
    FolderInItsPlace,
    FolderNotSearchable,
    DeviceInItsPlace, // c 1 3, as a pack unpacked by root may hold
    PtmxInItsPlace,   // c 5 2, whose open finds no "pts" beside it and says there is no file
    FifoInItsPlace,
    NoFile
};

// What zrv-check is run on, as a player or author other than root: a picture it may not read,
// a catalogue folder behind one it may not search, and a picture it reads that is none.
enum class CheckFault { PreviewNotReadable, PlaceholderNotReadable, FolderBehindLocked, NoPicture };

// Finds and reads the file as the window finds and reads a file of that role; the failure, or
// none.
std::optional<FileFailure> readAs(FileRole role, const QString& name, const QString& tool,
                                  const QString& scratch)
{
    try {
        const FolderLayout folders = OpenFolders(tool);
        const bool inSights = name.startsWith(QStringLiteral("Sights/"));
        // Read through what the lookup found and looked at, as the window reads it.
        const FoundFile found =
            inSights ? FindSightFile(folders, name.mid(7).chopped(4), name.right(4), role)
                     : FindCatalogueFile(folders, name, role);
        switch (role) {
        case FileRole::ListFile:
            return ReadNameList(found).failure;
        case FileRole::CountryFile:
            if (auto failure = ReadFighterList(found).failure)
                return failure;
            FindSight(found, QStringLiteral("Spitfire"), QStringLiteral("1940"));
            return std::nullopt;
        case FileRole::Placeholder:
        case FileRole::Preview:
            ReadPreviewPicture(found, role);
            return std::nullopt;
        case FileRole::Sight:
            InstallGunsight(found, scratch + QStringLiteral("/gunsight.spt"));
            return std::nullopt;
        case FileRole::InstalledGunsight:
            break;
        }
    } catch (const FileFailure& failure) {
        return failure;
    }
    return std::nullopt;
}

bool setMode(const QString& path, mode_t mode)
{
    return ::chmod(QFile::encodeName(path).constData(), mode) == 0;
}
} // namespace
Q_DECLARE_METATYPE(Fault)
Q_DECLARE_METATYPE(CheckFault)
Q_DECLARE_METATYPE(FileRole)

void TestUnreadableFiles::initTestCase()
{
    QVERIFY(programs_.isValid());
    checker_ = programs_.filePath(QStringLiteral("zrv-check"));
    QVERIFY(QFile::copy(QStringLiteral(ZRV_CHECK), checker_));
    QVERIFY(setMode(programs_.path(), 0755) && setMode(checker_, 0755));
}

void TestUnreadableFiles::reportedAsUnreadable_data()
{
    QTest::addColumn<FileRole>("role");
    QTest::addColumn<QString>("name");
    QTest::addColumn<Fault>("fault");
    const std::tuple<FileRole, const char*, const char*> files[] = {
        {FileRole::ListFile, "countries.txt", "countries.txt"},
        {FileRole::ListFile, "years.txt", "years.txt"},
        {FileRole::CountryFile, "RAF.txt", "a country file"},
        {FileRole::Placeholder, "Nopic.bmp", "Nopic.bmp"},
        {FileRole::Preview, "Sights/GM2.bmp", "a preview"},
        {FileRole::Sight, "Sights/GM2.spt", "a sight's .spt"},
    };
    const std::pair<Fault, const char*> faults[] = {
        {Fault::NoReadPermission, "no read permission"},
        {Fault::FolderInItsPlace, "a folder in its place"},
        {Fault::FolderNotSearchable, "a folder on the way without search permission"},
        {Fault::DeviceInItsPlace, "a device node in its place"},
        {Fault::PtmxInItsPlace, "a ptmx node in its place"},
        {Fault::FifoInItsPlace, "a FIFO in its place"},
        {Fault::NoFile, "no file, as a control"},
    };
    for (const auto& [role, name, what] : files)
        for (const auto& [fault, faultName] : faults)
            QTest::addRow("%s, %s", what, faultName) << role << QString::fromLatin1(name) << fault;
}

void TestUnreadableFiles::reportedAsUnreadable()
{
    QFETCH(FileRole, role);
    QFETCH(QString, name);
    QFETCH(Fault, fault);
    QTemporaryDir root;
    QVERIFY(root.isValid());
    const QString tool = root.filePath(QStringLiteral("tool"));
    const QString sim = root.filePath(QStringLiteral("sim"));
    const QString path = tool + u'/' + name;
    QVERIFY(QDir().mkpath(tool + QStringLiteral("/Sights")) && QDir().mkpath(sim));
    // Every folder open to "nobody", and the simulator's folder writable for it.
    for (const QString& folder : {root.path(), tool, tool + QStringLiteral("/Sights")})
        QVERIFY(setMode(folder, 0755));
    QVERIFY(setMode(sim, 0777));
    switch (fault) {
    case Fault::NoReadPermission:
        WriteFileOrFail(path, "Spitfire,1940,GM2\r\n");
        QVERIFY(setMode(path, 0));
        break;
    case Fault::FolderInItsPlace:
        QVERIFY(QDir().mkpath(path));
        break;
    case Fault::FolderNotSearchable:
        // Its name can be listed, but nothing in it can be looked at.
        WriteFileOrFail(path, "Spitfire,1940,GM2\r\n");
        QVERIFY(setMode(QFileInfo(path).absolutePath(), 0644));
        break;
    case Fault::DeviceInItsPlace:
    case Fault::PtmxInItsPlace: {
        if (::geteuid() != 0)
            SKIP_OR_FAIL_UNDER_CI(QStringLiteral("device nodes are made by root alone"));
        struct statvfs mounted {
        };
        if (::statvfs(QFile::encodeName(tool).constData(), &mounted) != 0 ||
            (mounted.f_flag & ST_NODEV))
            SKIP_OR_FAIL_UNDER_CI(QStringLiteral("the scratch folder does not allow devices"));
        const dev_t device = fault == Fault::DeviceInItsPlace ? makedev(1, 3) : makedev(5, 2);
        QCOMPARE(::mknod(QFile::encodeName(path).constData(), S_IFCHR | 0666, device), 0);
        break;
    }
    case Fault::FifoInItsPlace:
        QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0666), 0);
        break;
    case Fault::NoFile:
        break;
    }

    const bool asRoot = ::geteuid() == 0;
    const ChildOutcome child = RunInChild([&] {
        QByteArray bytes;
        QDataStream out(&bytes, QIODevice::WriteOnly);
        if (asRoot && !BecomeNobody()) {
            out << QStringLiteral("cannot become the user nobody");
            return bytes;
        }
        const std::optional<FileFailure> failure = readAs(role, name, tool, sim);
        out << QString() << bool(failure);
        if (failure)
            out << int(failure->code()) << int(failure->role()) << failure->reason()
                << FatalReportText(*failure);
        return bytes;
    });
    if (fault == Fault::FolderNotSearchable)
        QVERIFY(setMode(QFileInfo(path).absolutePath(), 0755)); // so that it can be removed
    QVERIFY2(child.ran, qPrintable(child.problem));
    QDataStream in(child.output);
    QString problem;
    bool failed = false;
    int code = 0;
    int failedRole = -1;
    QString reason;
    QString report;
    in >> problem >> failed >> code >> failedRole >> reason >> report;
    QVERIFY2(problem.isEmpty(), qPrintable(problem));

    QVERIFY2(failed, "the file was read");
    QCOMPARE(failedRole, int(role));
    QVERIFY2(report.contains(QDir::toNativeSeparators(path)), qPrintable(report));
    if (fault == Fault::NoFile) {
        QCOMPARE(code, int(FailureCode::FileNotFound));
        QVERIFY2(reason.contains(QStringLiteral("does not exist")), qPrintable(reason));
        return;
    }
    QVERIFY2(code != int(FailureCode::FileNotFound), qPrintable(reason));
    QVERIFY2(!report.contains(QStringLiteral("does not exist")) &&
                 !report.contains(QStringLiteral("missing")),
             qPrintable(report));
    QString because = QStringLiteral("cannot be read (Permission denied)");
    switch (fault) {
    case Fault::FolderInItsPlace:
        because = QStringLiteral("cannot be read (a folder stands in its place)");
        break;
    case Fault::DeviceInItsPlace:
    case Fault::PtmxInItsPlace:
        because = QStringLiteral("cannot be read (it is a device, not a regular file)");
        break;
    case Fault::FifoInItsPlace:
        because = QStringLiteral("cannot be read (it is a FIFO, not a regular file)");
        break;
    default:
        break;
    }
    QVERIFY2(reason.contains(because), qPrintable(reason));
}

// zrv-check, run as a player would run it, says the same of a sight behind a folder that may
// not be searched: it cannot be read, for the system's reason, the window's own words; it is
// not missing.
void TestUnreadableFiles::checkerCallsItUnreadable()
{
    QTemporaryDir root;
    QVERIFY(root.isValid());
    const QString tool = root.filePath(QStringLiteral("tool"));
    WriteOneSightCatalogue(tool, QStringLiteral("GM2"), "SPT GM2");
    for (const QString& folder : {root.path(), tool})
        QVERIFY(setMode(folder, 0755));
    QVERIFY(setMode(tool + QStringLiteral("/Sights"), 0644));

    const bool asRoot = ::geteuid() == 0;
    const ChildOutcome child = RunInChild([&] {
        if (asRoot && !BecomeNobody())
            return QByteArray("cannot become the user nobody");
        QStringList errors;
        const CheckResult result = CheckCatalogue(tool);
        for (const Finding& f : result.findings.kept())
            if (f.severity == Severity::Error)
                errors.append(f.file + u':' + QString::number(f.line) + u' ' + f.text);
        // What the window says when that sight is loaded, last.
        const std::optional<FileFailure> window =
            readAs(FileRole::Sight, QStringLiteral("Sights/GM2.spt"), tool, root.path());
        errors.append(window ? window->reason() : QStringLiteral("the window loads it"));
        return errors.join(u'\n').toUtf8();
    });
    QVERIFY(setMode(tool + QStringLiteral("/Sights"), 0755)); // so that it can be removed
    QVERIFY2(child.ran, qPrintable(child.problem));
    // The placeholder is left out, so the preview's failure has an error of its own.
    QString all = QString::fromUtf8(child.output);
    const QString windowSays = all.sliced(all.lastIndexOf(u'\n') + 1);
    all.truncate(all.lastIndexOf(u'\n'));
    QVERIFY2(windowSays.contains(QStringLiteral("cannot be read (Permission denied)")),
             qPrintable(windowSays));
    const QStringList found = all.split(u'\n').filter(QStringLiteral("RAF.txt:"));
    QVERIFY2(found.size() == 1 && found.first().startsWith(QStringLiteral("RAF.txt:1 ")),
             qPrintable(all));
    const QString& errors = found.first();
    QVERIFY2(errors.contains(windowSays), qPrintable(errors + u'\n' + windowSays));
    QVERIFY2(!errors.contains(QStringLiteral("missing")) &&
                 !errors.contains(QStringLiteral("has no file \"Sights/GM2.spt\":")),
             qPrintable(errors));
}

void TestUnreadableFiles::checkerSaysWhyItCannotRead_data()
{
    QTest::addColumn<CheckFault>("fault");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>(
        "said"); // what it prints, on its output or, ending with 2, its errors
    QTest::addColumn<QString>("notSaid");
    const QString picture = QStringLiteral("not a picture that can be shown");
    QTest::newRow("a preview without read permission")
        << CheckFault::PreviewNotReadable << 0
        << "RAF.txt:1:15: warning: the preview \"Sights/GM2.bmp\" of sight \"GM2\" cannot be shown "
           "(the file cannot be read (Permission denied)): Nopic.bmp shows in its place"
        << picture;
    QTest::newRow("Nopic.bmp without read permission")
        << CheckFault::PlaceholderNotReadable << 0
        << "Nopic.bmp: warning: the file cannot be read (Permission denied): every preview can be "
           "shown now"
        << picture;
    QTest::newRow("the catalogue folder behind a folder that may not be searched")
        << CheckFault::FolderBehindLocked << 2
        << "zrv-check: the folder \"%1\" cannot be read (Permission denied)\n"
        << "no such folder";
    QTest::newRow("a preview that is no picture, as a control")
        << CheckFault::NoPicture << 0
        << "RAF.txt:1:15: warning: the preview \"Sights/GM2.bmp\" of sight \"GM2\" is not a "
           "picture that can be shown: Nopic.bmp shows in its place"
        << "cannot be read";
}

// zrv-check itself, run as the user nobody when the test runs as root: a file or folder that is
// there but may not be read is one that cannot be read, for the system's reason, as the window
// says; only a file that is read and is no picture is "not a picture that can be shown".
void TestUnreadableFiles::checkerSaysWhyItCannotRead()
{
    QFETCH(CheckFault, fault);
    QFETCH(QString, said);
    QFETCH(QString, notSaid);
    QTemporaryDir root;
    QVERIFY(root.isValid());
    const QString locked = root.filePath(QStringLiteral("locked"));
    const QString tool =
        (fault == CheckFault::FolderBehindLocked ? locked : root.path()) + QStringLiteral("/tool");
    WriteOneSightCatalogue(tool, QStringLiteral("GM2"), "SPT GM2");
    QImage picture(2, 2, QImage::Format_RGB32);
    picture.fill(Qt::red);
    for (const char* name : {"/Nopic.bmp", "/Sights/GM2.bmp"})
        QVERIFY(picture.save(tool + QLatin1String(name), "BMP"));
    for (const QString& folder : {root.path(), locked, tool, tool + QStringLiteral("/Sights")})
        QVERIFY(!QFileInfo::exists(folder) || setMode(folder, 0755));
    switch (fault) {
    case CheckFault::PreviewNotReadable:
        QVERIFY(setMode(tool + QStringLiteral("/Sights/GM2.bmp"), 0));
        break;
    case CheckFault::PlaceholderNotReadable:
        QVERIFY(setMode(tool + QStringLiteral("/Nopic.bmp"), 0));
        break;
    case CheckFault::FolderBehindLocked:
        QVERIFY(setMode(locked, 0)); // not even its owner may search it
        break;
    case CheckFault::NoPicture:
        WriteFileOrFail(tool + QStringLiteral("/Sights/GM2.bmp"), "BM but no bitmap");
        break;
    }

    QProcess check;
    const bool asRoot = ::geteuid() == 0;
    check.setChildProcessModifier([asRoot] {
        if (asRoot && !BecomeNobody())
            ::_exit(125);
    });
    check.start(checker_, {tool});
    const bool finished = check.waitForFinished(30000);
    if (fault == CheckFault::FolderBehindLocked)
        QVERIFY(setMode(locked, 0755)); // so that it can be removed
    QVERIFY2(finished, qPrintable(check.errorString()));
    QVERIFY2(check.exitCode() != 125, "cannot become the user nobody");
    const QString out = QString::fromUtf8(check.readAllStandardOutput());
    const QString errors = QString::fromUtf8(check.readAllStandardError());
    QCOMPARE(check.exitStatus(), QProcess::NormalExit);
    QTEST(check.exitCode(), "status");
    const QString printed = check.exitCode() == 2 ? errors : out;
    const QString expected = said.contains(QStringLiteral("%1")) ? said.arg(tool) : said;
    QVERIFY2(printed.contains(expected), qPrintable(out + errors));
    QVERIFY2(!printed.contains(notSaid), qPrintable(out + errors));
}

QTEST_APPLESS_MAIN(TestUnreadableFiles)
#include "tst_unreadable_files.moc"
