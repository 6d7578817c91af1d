#include "CatalogueCheck.h"
#include "ChildProcess.h"
#include "DialogRecorder.h"
#include "FaultSetup.h"
#include "FileFailure.h"
#include "Finding.h"
#include "FormProbe.h"
#include "GunsightInstall.h"
#include "SampleCatalogue.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

// Folders that other users can write, as where several players share one simulator, and root
// running ZRV: another user's links, names and races never make the program write any file but
// the simulator's gunsight file, read one outside its catalogue, hang, or report a sight it did
// not install. Every row runs the window as the player does; the other user is "nobody".
class TestSharedFolders : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void linkAtTheGunsight_data();
    void linkAtTheGunsight();
    void noSetUserIdBitCopied();
    void gunsightSwappedForALinkMeanwhile();
    void plantedTemporaryNames();
    void linksInTheCatalogue_data();
    void linksInTheCatalogue();
    void namesHoldingNul_data();
    void namesHoldingNul();
    void fifoSwappedInNeverWaitedOn();
    void newFileLockedFromItsFirstMoment();
    void gunsightChangedMeanwhileIsPutBack();
    void refusedRenameGivesTheSystemsReason();
    void linksOnTheWayOfTheGunsight_data();
    void linksOnTheWayOfTheGunsight();
    void playersLinkSwappedForAnotherUsersLink();
    void workingFolderRepointedAfterStart();
    void hardLinksInTheCatalogue_data();
    void hardLinksInTheCatalogue();
    void checkedForAnotherPlayer_data();
    void checkedForAnotherPlayer();
    void writeProtectedOnlyWhenItIs();

private:
    bool needRoot();
    QString outside(const QString& name) const { return elsewhere_->path() + u'/' + name; }
    // Picks Hurricane 1939 (GM2) of the RAF and presses Load Gunsight.
    void loadGm2(Form1* form);
    // Lets anyone give a file another name (fs.protected_hardlinks=0) until cleanup.
    bool allowAnyHardLink();
    std::unique_ptr<TestCatalogue> catalogue_;
    std::unique_ptr<QTemporaryDir> elsewhere_; // another part of the system
    QByteArray protectedHardlinks_;            // the setting to restore, when changed
    QByteArray pwd_;                           // $PWD to restore, when changed
    static constexpr const char* ProtectedHardlinks = "/proc/sys/fs/protected_hardlinks";
};

namespace
{

QByteArray contentOf(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<none>");
}

bool makeLink(const QString& target, const QString& at, uid_t owner, gid_t group)
{
    const QByteArray link = QFile::encodeName(at);
    return ::symlink(QFile::encodeName(target).constData(), link.constData()) == 0 &&
           ::lchown(link.constData(), owner, group) == 0;
}

bool makeLink(const QString& target, const QString& at, uid_t owner)
{
    return makeLink(target, at, owner, owner == 0 ? 0 : NobodysGroup);
}

bool giveToNobody(const QString& path)
{
    return ::lchown(QFile::encodeName(path).constData(), Nobody, NobodysGroup) == 0;
}

// A process of nobody's (run by root; else of this user's) that exchanges two names of a folder
// over and over, as fast as it can, until it is stopped.
class Swapper
{
public:
    Swapper(const QString& a, const QString& b)
    {
        const QByteArray first = QFile::encodeName(a), second = QFile::encodeName(b);
        pid_ = ::fork();
        if (pid_ == 0) {
            if (::geteuid() == 0 && !BecomeNobody())
                ::_exit(3);
            for (;;)
                ::renameat2(AT_FDCWD, first.constData(), AT_FDCWD, second.constData(),
                            RENAME_EXCHANGE);
        }
    }
    ~Swapper() { stop(); }
    bool started() const { return pid_ > 0; }
    // Stops it; false when it had ended by itself, which means it never swapped.
    bool stop()
    {
        if (pid_ <= 0)
            return false;
        const bool running = ::kill(pid_, SIGKILL) == 0;
        int status = 0;
        ::waitpid(pid_, &status, 0);
        pid_ = -1;
        return running && WIFSIGNALED(status);
    }

private:
    pid_t pid_ = -1;
};

// Picks a sight in `form` and presses Load Gunsight `loads` times while another user's process
// exchanges `gunsight` with `flip` over and over; "" or what went wrong with that process.
QString loadWhileSwapped(QWidget* form, int loads, const QString& gunsight, const QString& flip)
{
    PickSight(form, QStringLiteral("RAF"), QStringLiteral("Hurricane"), QStringLiteral("1939"));
    Swapper swapper(gunsight, flip);
    if (!swapper.started())
        return QStringLiteral("the other user's process did not start");
    for (int i = 0; i < loads; ++i)
        QTest::mouseClick(ControlOf<QPushButton>(form, "Command1"), Qt::LeftButton);
    return swapper.stop() ? QString() : QStringLiteral("the other user's process did not run");
}

} // namespace

bool TestSharedFolders::needRoot()
{
    return ::geteuid() == 0;
}

bool TestSharedFolders::allowAnyHardLink()
{
    QFile setting(ProtectedHardlinks);
    if (!setting.open(QIODevice::ReadWrite))
        return false;
    protectedHardlinks_ = setting.readAll().trimmed();
    return setting.seek(0) && setting.write("0\n") == 2 && setting.flush();
}

void TestSharedFolders::init()
{
    catalogue_ = std::make_unique<TestCatalogue>();
    Sample::Fill(*catalogue_);
    WriteFileOrFail(catalogue_->gunsightTarget(), "the player's own gunsight");
    // Another user may reach and write the simulator's folder, as players sharing it do.
    const QByteArray sim = QFile::encodeName(catalogue_->simFolder());
    QVERIFY(::chmod(sim.constData(), 0777) == 0);
    elsewhere_ = std::make_unique<QTemporaryDir>();
    QVERIFY(::chmod(QFile::encodeName(elsewhere_->path()).constData(), 0755) == 0);
}

void TestSharedFolders::cleanup()
{
    if (!protectedHardlinks_.isEmpty()) {
        QFile setting(ProtectedHardlinks);
        if (!setting.open(QIODevice::WriteOnly) || setting.write(protectedHardlinks_) < 0)
            qWarning("fs.protected_hardlinks could not be set back to %s",
                     protectedHardlinks_.constData());
        protectedHardlinks_.clear();
    }
    if (!pwd_.isNull()) {
        qputenv("PWD", pwd_);
        pwd_ = {};
    }
    DeleteAllForms();
    catalogue_.reset();
    elsewhere_.reset();
}

void TestSharedFolders::loadGm2(Form1* form)
{
    PickAndLoad(form, QStringLiteral("RAF"), QStringLiteral("Hurricane"), QStringLiteral("1939"));
}

// What stands at "gunsight.spt": a link is written through only when it is the player's own
// and leads to a regular file.
void TestSharedFolders::linkAtTheGunsight_data()
{
    QTest::addColumn<QString>("linkName");
    QTest::addColumn<QString>("leadsTo"); // below the other part of the system; "relative:"
                                          // for a link written from the simulator's folder
    QTest::addColumn<bool>("othersLink");
    QTest::addColumn<bool>("installs");
    QTest::addColumn<QString>("reason");
    QTest::addColumn<bool>("playersGroup"); // another user's link, but in the player's group

    QTest::newRow("another user's link to a file of the player's")
        << "gunsight.spt"
        << "bashrc" << true << false << "a link of another user's" << false;
    QTest::newRow("another user's link to nothing, where root would create a file")
        << "gunsight.spt"
        << "cron/job" << true << false << "a link of another user's" << false;
    QTest::newRow("another user's link in another letter case")
        << "GUNSIGHT.SPT"
        << "bashrc" << true << false << "a link of another user's" << false;
    QTest::newRow("the player's own link to a regular file")
        << "gunsight.spt"
        << "bashrc" << false << true << "" << false;
    QTest::newRow("the player's own link by a path from the simulator's folder")
        << "gunsight.spt"
        << "relative:bashrc" << false << true << "" << false;
    QTest::newRow("the player's own link to nothing")
        << "gunsight.spt"
        << "cron/job" << false << false << "where there is no file" << false;
    QTest::newRow("the player's own link to a FIFO")
        << "gunsight.spt"
        << "fifo" << false << false << "a FIFO" << false;
    QTest::newRow("another user's link in the player's group")
        << "gunsight.spt"
        << "bashrc" << true << false << "a link of another user's" << true;
}

void TestSharedFolders::linkAtTheGunsight()
{
    QFETCH(QString, linkName);
    QFETCH(QString, leadsTo);
    QFETCH(bool, othersLink);
    QFETCH(bool, installs);
    QFETCH(QString, reason);
    QFETCH(bool, playersGroup);
    const bool relative = leadsTo.startsWith(QStringLiteral("relative:"));
    if (relative)
        leadsTo = leadsTo.mid(int(qstrlen("relative:")));
    if (!needRoot())
        SKIP_OR_FAIL_UNDER_CI(QStringLiteral("only root may make a link that is nobody's"));
    WriteFileOrFail(outside("bashrc"), "the player's own settings");
    QVERIFY(QDir().mkpath(outside("cron")));
    QVERIFY(::mkfifo(QFile::encodeName(outside("fifo")).constData(), 0666) == 0);
    QFile::remove(catalogue_->gunsightTarget());
    const QString link = catalogue_->simFolder() + u'/' + linkName;
    const QString text = relative ? QDir(catalogue_->simFolder()).relativeFilePath(outside(leadsTo))
                                  : outside(leadsTo);
    QVERIFY(makeLink(text, link, othersLink ? Nobody : 0,
                     playersGroup ? ::getegid() : (othersLink ? NobodysGroup : 0)));

    DialogRecorder dialogs;
    auto* form = new Form1;
    form->Form_Load();
    loadGm2(form);

    QCOMPARE(QFileInfo(link).symLinkTarget(), outside(leadsTo)); // the link stays a link
    QCOMPARE(catalogue_->simFolderEntries(), QStringList{linkName});
    QCOMPARE(QDir(outside("cron")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
             QStringList{});
    if (installs) {
        QCOMPARE(dialogs.fatalExits(), 0);
        QCOMPARE(contentOf(outside("bashrc")), Sample::SightContent(QStringLiteral("GM2")));
        QCOMPARE(ControlOf<QLabel>(form, "Label2")->text(), QStringLiteral("GM2 Loaded"));
        return;
    }
    QCOMPARE(dialogs.fatalExits(), 1);
    const QString report = dialogs.requests().first().text;
    QVERIFY2(report.contains(reason), qPrintable(report));
    QVERIFY2(report.contains(linkName), qPrintable(report));
    QCOMPARE(contentOf(outside("bashrc")), QByteArray("the player's own settings"));
}

void TestSharedFolders::noSetUserIdBitCopied()
{
    const QByteArray target = QFile::encodeName(catalogue_->gunsightTarget());
    QVERIFY(::chmod(target.constData(), 06755) == 0);
    DialogRecorder dialogs;
    auto* form = new Form1;
    form->Form_Load();
    loadGm2(form);
    QCOMPARE(dialogs.fatalExits(), 0);
    struct stat st {
    };
    QVERIFY(::lstat(target.constData(), &st) == 0);
    QCOMPARE(st.st_mode & 07777, mode_t(0755));
}

// Another user exchanges "gunsight.spt", a file of theirs, with a link to a root program that
// runs as root (set-user-ID) over and over while root loads a sight again and again: no load
// ever leaves a set-user-ID file, or root's program changed, whatever instant it hits.
void TestSharedFolders::gunsightSwappedForALinkMeanwhile()
{
    // Enough that a load which follows the link at the wrong instant is all but certain to
    // happen at least once (one in a few hundred, where nothing guards against it).
    constexpr int Loads = 5000;
    if (!needRoot())
        SKIP_OR_FAIL_UNDER_CI(QStringLiteral("only root may run as root against nobody"));
    const QString program = outside("su");
    WriteFileOrFail(program, "a program that runs as root");
    QVERIFY(::chmod(QFile::encodeName(program).constData(), 04755) == 0);
    const QByteArray gunsight = QFile::encodeName(catalogue_->gunsightTarget());
    QVERIFY(::chown(gunsight.constData(), Nobody, NobodysGroup) == 0);
    QVERIFY(::chmod(gunsight.constData(), 0755) == 0);
    const QString flip = catalogue_->simFolder() + QStringLiteral("/flip");
    QVERIFY(makeLink(program, flip, Nobody));

    DialogRecorder dialogs;
    auto* form = new Form1;
    form->Form_Load();
    const QString problem = loadWhileSwapped(form, Loads, catalogue_->gunsightTarget(), flip);
    QVERIFY2(problem.isEmpty(), qPrintable(problem));

    struct stat st {
    };
    QVERIFY(::stat(QFile::encodeName(program).constData(), &st) == 0);
    QCOMPARE(st.st_mode & 07777, mode_t(04755));
    QCOMPARE(contentOf(program), QByteArray("a program that runs as root"));
    for (const QString& name : catalogue_->simFolderEntries()) {
        const QByteArray path = QFile::encodeName(catalogue_->simFolder() + u'/' + name);
        QVERIFY(::lstat(path.constData(), &st) == 0);
        if (S_ISREG(st.st_mode))
            QVERIFY2((st.st_mode & 06000) == 0, qPrintable(name));
    }
    // Both kinds of instant were met: some loads found the file, some the link.
    QVERIFY(dialogs.fatalExits() > 0 && dialogs.fatalExits() < Loads);
}

// Names of the new file's form that another user put there first, as links to elsewhere: the
// installation takes a name nobody could guess, and leaves theirs alone.
void TestSharedFolders::plantedTemporaryNames()
{
    if (!needRoot())
        SKIP_OR_FAIL_UNDER_CI(QStringLiteral("only root may make a link that is nobody's"));
    WriteFileOrFail(outside("victim"), "someone's file");
    const QString planted =
        catalogue_->simFolder() + QStringLiteral("/gunsight.spt.zrv-%1").arg(::getpid());
    QVERIFY(makeLink(outside("victim"), planted, Nobody));
    DialogRecorder dialogs;
    auto* form = new Form1;
    form->Form_Load();
    loadGm2(form);
    QCOMPARE(dialogs.fatalExits(), 0);
    QCOMPARE(contentOf(catalogue_->gunsightTarget()), Sample::SightContent(QStringLiteral("GM2")));
    QCOMPARE(contentOf(outside("victim")), QByteArray("someone's file"));
    QVERIFY(QFileInfo(planted).isSymLink());
}

// Links inside the catalogue: followed while they stay in it, whoever made them; one that leads
// out is refused whoever made it, root and the player included, as a pack unpacked with tar
// makes its links the player's own or (tar --owner=0) root's. The window and zrv-check say the
// same of each.
void TestSharedFolders::linksInTheCatalogue_data()
{
    QTest::addColumn<QString>("linkAt"); // below the catalogue folder
    QTest::addColumn<QString>("leadsTo");
    QTest::addColumn<bool>("othersLink");
    QTest::addColumn<bool>("installs");

    // "inside:" names a target below the catalogue folder, "outside:" one elsewhere.
    QTest::newRow("another user's sight file linked out of the catalogue")
        << "Sights/GM2.spt"
        << "outside:shadow.spt" << true << false;
    QTest::newRow("another user's Sights folder linked out of the catalogue")
        << "Sights"
        << "outside:Sights" << true << false;
    QTest::newRow("another user's link that stays in the catalogue")
        << "Sights/GM2.spt"
        << "inside:Other/GM2.spt" << true << true;
    QTest::newRow("another user's link that goes out and comes back by ..")
        << "Sights/GM2.spt"
        << "relative:../../tool/Other/GM2.spt" << true << false;
    QTest::newRow("root's Sights folder linked out, as tar --owner=0 leaves it, root loading")
        << "Sights"
        << "outside:Sights" << false << false;
    QTest::newRow("root's sight file linked out, as tar --owner=0 leaves it, root loading")
        << "Sights/GM2.spt"
        << "outside:shadow.spt" << false << false;
    QTest::newRow("root's link from the top back into the catalogue")
        << "Sights/GM2.spt"
        << "inside:Other/GM2.spt" << false << true;
    QTest::newRow("root's link by a path from the top out to a sight")
        << "Sights/GM2.spt"
        << "outside:Sights/../shadow.spt" << false << false;
}

void TestSharedFolders::linksInTheCatalogue()
{
    QFETCH(QString, linkAt);
    QFETCH(QString, leadsTo);
    QFETCH(bool, othersLink);
    QFETCH(bool, installs);
    if (othersLink && !needRoot())
        SKIP_OR_FAIL_UNDER_CI(QStringLiteral("only root may make a link that is nobody's"));
    const QByteArray sight = Sample::SightContent(QStringLiteral("GM2"));
    WriteFileOrFail(outside("shadow.spt"), sight);
    const QString data = catalogue_->dataFolder();
    QVERIFY(QDir(data).rename(QStringLiteral("Sights"), QStringLiteral("Other")));
    QVERIFY(QDir().mkpath(data + QStringLiteral("/Sights")));
    QVERIFY(QFile::copy(data + QStringLiteral("/Other/GM2.bmp"),
                        data + QStringLiteral("/Sights/GM2.bmp")));
    QVERIFY(QFile::copy(data + QStringLiteral("/Other/GM2.bmp"), outside("GM2.bmp")));
    if (linkAt == u"Sights") {
        QVERIFY(QDir(data + QStringLiteral("/Sights")).removeRecursively());
        QVERIFY(QDir(data).rename(QStringLiteral("Other"), outside("Sights")) ||
                QFile::rename(data + QStringLiteral("/Other"), outside("Sights")));
    }
    const qsizetype colon = leadsTo.indexOf(u':');
    const QString kind = leadsTo.left(colon), rest = leadsTo.mid(colon + 1);
    const QString target = kind == u"outside"  ? outside(rest)
                           : kind == u"inside" ? data + u'/' + rest
                                               : rest;
    QVERIFY(makeLink(target, data + u'/' + linkAt, othersLink ? Nobody : 0));

    DialogRecorder dialogs;
    auto* form = new Form1;
    form->Form_Load();
    loadGm2(form);
    const CheckResult check = CheckCatalogue(data, false);
    QStringList errors;
    for (const Finding& finding : check.findings.kept())
        if (FormatFinding(finding).contains(QStringLiteral("error:")))
            errors.append(FormatFinding(finding));
    const QString gm2Errors = errors.filter(QStringLiteral("GM2")).join(u'\n');
    if (installs) {
        QCOMPARE(dialogs.fatalExits(), 0);
        QCOMPARE(contentOf(catalogue_->gunsightTarget()), sight);
        QVERIFY2(gm2Errors.isEmpty(), qPrintable(gm2Errors));
        return;
    }
    QCOMPARE(dialogs.fatalExits(), 1);
    const QString report = dialogs.requests().first().text;
    QVERIFY2(report.contains(QStringLiteral("leads out of the catalogue")), qPrintable(report));
    QCOMPARE(contentOf(catalogue_->gunsightTarget()), QByteArray("the player's own gunsight"));
    QVERIFY2(gm2Errors.contains(QStringLiteral("leads out of the catalogue")),
             qPrintable(gm2Errors));
}

// A NUL inside a name is refused, never taken for the end of the name.
void TestSharedFolders::namesHoldingNul_data()
{
    QTest::addColumn<QByteArray>("record");
    QTest::addColumn<QString>("country");
    QTest::addColumn<QString>("cutFile"); // the file the name would reach, cut at the NUL
    QTest::addColumn<QByteArray>("cutContent");

    const QByteArray nul(1, '\0');
    QTest::newRow("a sight") << "Hurricane,1939,\"G" + nul + "M2\"\r\n"
                             << "RAF"
                             << "Sights/G" << Sample::SightContent(QStringLiteral("cut"));
    QTest::newRow("a country") << QByteArray()
                               << QStringLiteral("R") + QChar(0) + QStringLiteral("AF") << "R.txt"
                               << QByteArray("Hurricane,1939,GM2\r\n");
}

void TestSharedFolders::namesHoldingNul()
{
    QFETCH(QByteArray, record);
    QFETCH(QString, country);
    QFETCH(QString, cutFile);
    QFETCH(QByteArray, cutContent);
    catalogue_->write(cutFile, cutContent);
    if (!record.isEmpty())
        catalogue_->write(QStringLiteral("RAF.txt"), record);
    catalogue_->write(QStringLiteral("countries.txt"), country.toUtf8() + "\r\n");

    DialogRecorder dialogs;
    auto* form = new Form1;
    form->Form_Load();
    Pick(form, "Combo1", country);
    if (record.isEmpty()) {
        QCOMPARE(dialogs.texts(), QStringList{"Country file not found!"});
    } else {
        Pick(form, "Combo2", QStringLiteral("Hurricane"));
        Pick(form, "Combo3", QStringLiteral("1939"));
        QTest::mouseClick(ControlOf<QPushButton>(form, "Command1"), Qt::LeftButton);
        QCOMPARE(dialogs.fatalExits(), 1);
        QVERIFY2(dialogs.requests().first().text.contains(QStringLiteral("U+0000")),
                 qPrintable(dialogs.requests().first().text));
        QCOMPARE(contentOf(catalogue_->gunsightTarget()), QByteArray("the player's own gunsight"));
    }
    const CheckResult check = CheckCatalogue(catalogue_->dataFolder(), false);
    QString all;
    bool found = false;
    for (const Finding& finding : check.findings.kept()) {
        const QString line = FormatFinding(finding);
        all += line + u'\n';
        found = found || (line.contains(QStringLiteral("error:")) &&
                          line.contains(QStringLiteral("U+0000")));
    }
    QVERIFY2(found, qPrintable(all));
}

// The sight file and its preview swapped for a FIFO and back, over and over, while the player
// picks the year and loads: each pick and load either reads the file or refuses the FIFO; none
// waits for a writer that never comes (the test's time limit would end it).
void TestSharedFolders::fifoSwappedInNeverWaitedOn()
{
    const QString sights = catalogue_->dataFolder() + QStringLiteral("/Sights/");
    QVERIFY(::chmod(QFile::encodeName(sights).constData(), 0777) == 0);
    QVERIFY(::chmod(QFile::encodeName(catalogue_->dataFolder()).constData(), 0755) == 0);
    for (const char* name : {"fifo.spt", "fifo.bmp"})
        QVERIFY(::mkfifo(QFile::encodeName(sights + QLatin1String(name)).constData(), 0666) == 0);
    DialogRecorder dialogs;
    auto* form = new Form1;
    form->Form_Load();
    Pick(form, "Combo1", QStringLiteral("RAF"));
    Pick(form, "Combo2", QStringLiteral("Hurricane"));
    Swapper sightSwapper(sights + QStringLiteral("GM2.spt"), sights + QStringLiteral("fifo.spt"));
    Swapper previewSwapper(sights + QStringLiteral("GM2.bmp"), sights + QStringLiteral("fifo.bmp"));
    QVERIFY(sightSwapper.started() && previewSwapper.started());
    const QByteArray old = contentOf(catalogue_->gunsightTarget());
    for (int i = 0; i < 200; ++i) {
        Pick(form, "Combo3", QStringLiteral("1939"));
        QTest::mouseClick(ControlOf<QPushButton>(form, "Command1"), Qt::LeftButton);
        const QByteArray now = contentOf(catalogue_->gunsightTarget());
        QVERIFY(now == old || now == Sample::SightContent(QStringLiteral("GM2")));
    }
    QVERIFY2(sightSwapper.stop() && previewSwapper.stop(), "the other user's process did not run");
}

// The new file is locked from the moment it exists, so that another installation's tidy-up,
// which cannot see this process in another process namespace, never removes it.
void TestSharedFolders::newFileLockedFromItsFirstMoment()
{
    const QString sight = catalogue_->dataFolder() + QStringLiteral("/Sights/GM2.spt");
    int checked = 0;
    QString problem;
    const ChunkWriter probing = [&](QIODevice& target, QByteArrayView chunk) -> qint64 {
        const int fd = static_cast<QFileDevice&>(target).handle();
        // A second open of the same file: a lock of its own, as another process's would be.
        const QByteArray self = "/proc/self/fd/" + QByteArray::number(fd);
        const int other = ::open(self.constData(), O_RDONLY | O_CLOEXEC);
        if (other < 0)
            problem = QStringLiteral("cannot open the new file again");
        else if (::flock(other, LOCK_EX | LOCK_NB) == 0)
            problem = QStringLiteral("the new file is not locked while it is written");
        if (other >= 0)
            ::close(other);
        ++checked;
        return target.write(chunk.data(), chunk.size());
    };
    InstallGunsight(FileToRead::givenPath(sight), catalogue_->gunsightTarget(), probing);
    QVERIFY(checked > 0);
    QVERIFY2(problem.isEmpty(), qPrintable(problem));
    QCOMPARE(contentOf(catalogue_->gunsightTarget()), Sample::SightContent(QStringLiteral("GM2")));
}

// Another file put under the gunsight's name while the new one is written (by another player,
// or the simulator saving its own): it is not the file that was looked at, so it is not
// replaced; it stays, and the load fails.
void TestSharedFolders::gunsightChangedMeanwhileIsPutBack()
{
    const QString sight = catalogue_->dataFolder() + QStringLiteral("/Sights/GM2.spt");
    const QString other = catalogue_->simFolder() + QStringLiteral("/other");
    WriteFileOrFail(other, "another player's gunsight");
    bool swapped = false;
    const ChunkWriter swapping = [&](QIODevice& target, QByteArrayView chunk) -> qint64 {
        if (!swapped)
            swapped = QFile::remove(catalogue_->gunsightTarget()) &&
                      QFile::rename(other, catalogue_->gunsightTarget());
        return target.write(chunk.data(), chunk.size());
    };
    QString reason;
    try {
        InstallGunsight(FileToRead::givenPath(sight), catalogue_->gunsightTarget(), swapping);
    } catch (const FileFailure& failure) {
        reason = failure.reason();
    }
    QVERIFY(swapped);
    QVERIFY2(reason.contains(QStringLiteral("another file was put in its place")),
             qPrintable(reason));
    QCOMPARE(contentOf(catalogue_->gunsightTarget()), QByteArray("another player's gunsight"));
    QCOMPARE(catalogue_->simFolderEntries(), QStringList{"gunsight.spt"});
}

// A folder that refuses the rename (sticky, the gunsight another user's): the message gives
// the system's reason, and on Linux, where nothing holds a file against a rename, does not
// blame the simulator.
void TestSharedFolders::refusedRenameGivesTheSystemsReason()
{
    if (!needRoot())
        SKIP_OR_FAIL_UNDER_CI(QStringLiteral("only root may act as two users"));
    const QString sim = catalogue_->simFolder();
    QVERIFY(::chmod(QFile::encodeName(sim).constData(), 01777) == 0);
    QVERIFY(::chmod(QFile::encodeName(catalogue_->gunsightTarget()).constData(), 0666) == 0);
    const QString sight = catalogue_->dataFolder() + QStringLiteral("/Sights/GM2.spt");
    const ChildOutcome outcome = RunInChild([&] {
        if (!BecomeNobody())
            return QByteArray("cannot become nobody");
        try {
            InstallGunsight(FileToRead::givenPath(sight), catalogue_->gunsightTarget());
            return QByteArray("installed");
        } catch (const FileFailure& failure) {
            return failure.reason().toUtf8();
        }
    });
    QVERIFY2(outcome.ran, qPrintable(outcome.problem));
    const QString reason = QString::fromUtf8(outcome.output);
    QVERIFY2(reason.contains(qt_error_string(EPERM)), qPrintable(reason));
    QVERIFY2(!reason.contains(QStringLiteral("simulator")), qPrintable(reason));
    QCOMPARE(contentOf(catalogue_->gunsightTarget()), QByteArray("the player's own gunsight"));
    QCOMPARE(catalogue_->simFolderEntries(), QStringList{"gunsight.spt"});
}

// The folders and links on the way of the player's own link at "gunsight.spt" count as much as
// the link itself: each must be the player's or root's, or another user could lead root's write
// anywhere ("mv real real.old; ln -s /root/private real").
void TestSharedFolders::linksOnTheWayOfTheGunsight_data()
{
    QTest::addColumn<QString>("onTheWay"); // what "real" in the simulator's folder is
    QTest::addColumn<bool>("installs");
    QTest::addColumn<QString>("reason");

    QTest::newRow("another user's folder link on the way")
        << "another user's link to the private folder" << false << "a link of another user's";
    QTest::newRow("another user's folder on the way")
        << "another user's folder" << false << "another user could have put there";
    QTest::newRow("root's own folder link on the way")
        << "root's link to the private folder" << true << "";
    QTest::newRow("root's own folder on the way") << "root's folder" << true << "";
}

void TestSharedFolders::linksOnTheWayOfTheGunsight()
{
    QFETCH(QString, onTheWay);
    QFETCH(bool, installs);
    QFETCH(QString, reason);
    if (!needRoot())
        SKIP_OR_FAIL_UNDER_CI(QStringLiteral("only root may make a link that is nobody's"));
    const QString privateFolder = outside("private");
    QVERIFY(QDir().mkpath(privateFolder));
    QVERIFY(::chmod(QFile::encodeName(privateFolder).constData(), 0700) == 0);
    WriteFileOrFail(privateFolder + QStringLiteral("/gunsight.spt"), "root's private file");
    const QString sim = catalogue_->simFolder();
    const QString real = sim + QStringLiteral("/real");
    QFile::remove(catalogue_->gunsightTarget());
    QVERIFY(makeLink(QStringLiteral("real/gunsight.spt"), catalogue_->gunsightTarget(), 0));
    const bool link = onTheWay.contains(QStringLiteral("link"));
    if (link) {
        QVERIFY(makeLink(privateFolder, real,
                         onTheWay.startsWith(QStringLiteral("root")) ? 0 : Nobody));
    } else {
        QVERIFY(QDir().mkpath(real));
        WriteFileOrFail(real + QStringLiteral("/gunsight.spt"), "root's private file");
        if (!onTheWay.startsWith(QStringLiteral("root")))
            QVERIFY(giveToNobody(real));
    }
    const QString reached = link ? privateFolder : real;

    DialogRecorder dialogs;
    auto* form = new Form1;
    form->Form_Load();
    loadGm2(form);
    if (installs) {
        QCOMPARE(dialogs.fatalExits(), 0);
        QCOMPARE(contentOf(reached + QStringLiteral("/gunsight.spt")),
                 Sample::SightContent(QStringLiteral("GM2")));
        return;
    }
    QCOMPARE(dialogs.fatalExits(), 1);
    const QString report = dialogs.requests().first().text;
    QVERIFY2(report.contains(reason), qPrintable(report));
    QCOMPARE(contentOf(reached + QStringLiteral("/gunsight.spt")),
             QByteArray("root's private file"));
    QCOMPARE(QDir(reached).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
             QStringList{"gunsight.spt"});
}

// Another user exchanges the player's own link at "gunsight.spt" with a link of theirs to a
// file of root's, over and over, while root loads: the link's owner and its text are those of
// one look, so root's file is never written, whatever instant a load hits.
void TestSharedFolders::playersLinkSwappedForAnotherUsersLink()
{
    constexpr int Loads = 3000;
    if (!needRoot())
        SKIP_OR_FAIL_UNDER_CI(QStringLiteral("only root may run as root against nobody"));
    WriteFileOrFail(outside("mine.spt"), "the player's own gunsight");
    WriteFileOrFail(outside("victim"), "root's private file");
    QVERIFY(::chmod(QFile::encodeName(outside("victim")).constData(), 0600) == 0);
    QFile::remove(catalogue_->gunsightTarget());
    QVERIFY(makeLink(outside("mine.spt"), catalogue_->gunsightTarget(), 0));
    const QString flip = catalogue_->simFolder() + QStringLiteral("/flip");
    QVERIFY(makeLink(outside("victim"), flip, Nobody));

    DialogRecorder dialogs;
    auto* form = new Form1;
    form->Form_Load();
    const QString problem = loadWhileSwapped(form, Loads, catalogue_->gunsightTarget(), flip);
    QVERIFY2(problem.isEmpty(), qPrintable(problem));

    QCOMPARE(contentOf(outside("victim")), QByteArray("root's private file"));
    QCOMPARE(QDir(elsewhere_->path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
             (QStringList{"mine.spt", "victim"}));
    // Both kinds of instant were met: some loads found the player's link, some the other's.
    QVERIFY(dialogs.fatalExits() > 0 && dialogs.fatalExits() < Loads);
    QCOMPARE(contentOf(outside("mine.spt")), Sample::SightContent(QStringLiteral("GM2")));
}

// The catalogue folder and the simulator's folder are opened once, at start, by the path $PWD
// names: a link on that path that another user points elsewhere afterwards leads no lookup and
// no install into their folder.
void TestSharedFolders::workingFolderRepointedAfterStart()
{
    const QString shared = outside("shared");
    QVERIFY(QDir().mkpath(shared));
    QVERIFY(::chmod(QFile::encodeName(shared).constData(), 0777) == 0);
    const QString others = outside("others");
    QVERIFY(QDir().mkpath(others + QStringLiteral("/tool/Sights")));
    WriteFileOrFail(others + QStringLiteral("/gunsight.spt"), "another user's file");
    const QString eaw = shared + QStringLiteral("/eaw");
    QVERIFY(makeLink(catalogue_->simFolder(), eaw, 0));
    pwd_ = qgetenv("PWD");
    if (pwd_.isNull())
        pwd_ = QByteArray("");
    qputenv("PWD", QFile::encodeName(eaw + QStringLiteral("/tool")));

    DialogRecorder dialogs;
    auto* form = new Form1;
    form->Form_Load();
    QCOMPARE(form->selection().folders.SimFolder, eaw + u'/');
    // Pointed at the other user's folder once the window is up.
    QVERIFY(QFile::remove(eaw));
    QVERIFY(makeLink(others, eaw, Nobody));
    loadGm2(form);

    QCOMPARE(dialogs.fatalExits(), 0);
    QCOMPARE(contentOf(catalogue_->gunsightTarget()), Sample::SightContent(QStringLiteral("GM2")));
    QCOMPARE(contentOf(others + QStringLiteral("/gunsight.spt")),
             QByteArray("another user's file"));
    QCOMPARE(QDir(others).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
             (QStringList{"gunsight.spt", "tool"}));
}

// A file of several names in the catalogue: another user may give a root-only file a second
// name in a folder they may write (where fs.protected_hardlinks is 0), so root reads none, and
// a player none but their own.
void TestSharedFolders::hardLinksInTheCatalogue_data()
{
    QTest::addColumn<bool>("byAnotherUser"); // made by nobody, with protected_hardlinks off

    QTest::newRow("another user's hard link to a root-only file") << true;
    QTest::newRow("a second name root gave its own sight file") << false;
}

void TestSharedFolders::hardLinksInTheCatalogue()
{
    QFETCH(bool, byAnotherUser);
    if (!needRoot())
        SKIP_OR_FAIL_UNDER_CI(QStringLiteral("only root may act as two users"));
    const QByteArray sight = Sample::SightContent(QStringLiteral("GM2"));
    const QString secret = outside("shadow.spt");
    WriteFileOrFail(secret, sight);
    QVERIFY(::chmod(QFile::encodeName(secret).constData(), 0600) == 0);
    const QString sights = catalogue_->dataFolder() + QStringLiteral("/Sights");
    QVERIFY(::chmod(QFile::encodeName(sights).constData(), 0777) == 0);
    const QString gm2 = sights + QStringLiteral("/GM2.spt");
    QVERIFY(QFile::remove(gm2));
    if (byAnotherUser) {
        if (!allowAnyHardLink())
            SKIP_OR_FAIL_UNDER_CI(QStringLiteral("fs.protected_hardlinks cannot be changed"));
        const ChildOutcome outcome = RunInChild([&] {
            if (!BecomeNobody())
                return QByteArray("cannot become nobody");
            return ::link(QFile::encodeName(secret).constData(),
                          QFile::encodeName(gm2).constData()) == 0
                       ? QByteArray("linked")
                       : qt_error_string(errno).toUtf8();
        });
        QVERIFY2(outcome.ran, qPrintable(outcome.problem));
        QCOMPARE(outcome.output, QByteArray("linked"));
    } else {
        QVERIFY(::link(QFile::encodeName(secret).constData(), QFile::encodeName(gm2).constData()) ==
                0);
    }

    DialogRecorder dialogs;
    auto* form = new Form1;
    form->Form_Load();
    loadGm2(form);
    QCOMPARE(dialogs.fatalExits(), 1);
    const QString report = dialogs.requests().first().text;
    QVERIFY2(report.contains(QStringLiteral("hard links")), qPrintable(report));
    QCOMPARE(contentOf(catalogue_->gunsightTarget()), QByteArray("the player's own gunsight"));
    const CheckResult check = CheckCatalogue(catalogue_->dataFolder(), false);
    QString errors;
    for (const Finding& finding : check.findings.kept())
        if (FormatFinding(finding).contains(QStringLiteral("error:")))
            errors += FormatFinding(finding) + u'\n';
    QVERIFY2(errors.contains(QStringLiteral("hard links")), qPrintable(errors));
}

// zrv-check judges the links and names of a catalogue for whoever runs it, here a player other
// than root, by the same lookup as the window: a link out of the catalogue is an error even
// when it is the player's own, and a file of several names is one unless it is theirs.
void TestSharedFolders::checkedForAnotherPlayer_data()
{
    QTest::addColumn<QString>("fixture");
    QTest::addColumn<bool>("error");

    QTest::newRow("the player's own link out of the catalogue") << "own link out" << true;
    QTest::newRow("the player's own link inside the catalogue") << "own link inside" << false;
    QTest::newRow("a second name of root's file") << "root's hard link" << true;
    QTest::newRow("a second name of the player's own file") << "own hard link" << false;
}

void TestSharedFolders::checkedForAnotherPlayer()
{
    QFETCH(QString, fixture);
    QFETCH(bool, error);
    if (!needRoot())
        SKIP_OR_FAIL_UNDER_CI(QStringLiteral("only root may act as two users"));
    const QByteArray sight = Sample::SightContent(QStringLiteral("GM2"));
    const QString sights = catalogue_->dataFolder() + QStringLiteral("/Sights");
    const QString gm2 = sights + QStringLiteral("/GM2.spt");
    QVERIFY(QFile::remove(gm2));
    const QString elsewhere = outside("GM2.spt");
    const QString inside = sights + QStringLiteral("/Other.spt");
    WriteFileOrFail(elsewhere, sight);
    WriteFileOrFail(inside, sight);
    if (fixture == u"own link out")
        QVERIFY(makeLink(elsewhere, gm2, Nobody));
    else if (fixture == u"own link inside")
        QVERIFY(makeLink(QStringLiteral("Other.spt"), gm2, Nobody));
    else if (fixture == u"root's hard link")
        QVERIFY(::link(QFile::encodeName(inside).constData(), QFile::encodeName(gm2).constData()) ==
                0);
    else if (fixture == u"own hard link")
        QVERIFY(giveToNobody(inside) && ::link(QFile::encodeName(inside).constData(),
                                               QFile::encodeName(gm2).constData()) == 0);
    const QString data = catalogue_->dataFolder();
    const ChildOutcome outcome = RunInChild([&] {
        if (!BecomeNobody())
            return QByteArray("cannot become nobody");
        const CheckResult check = CheckCatalogue(data, false);
        QByteArray errors;
        for (const Finding& finding : check.findings.kept()) {
            const QString line = FormatFinding(finding);
            if (line.contains(QStringLiteral("error:")) && line.contains(QStringLiteral("GM2")))
                errors += line.toUtf8() + '\n';
        }
        return errors;
    });
    QVERIFY2(outcome.ran, qPrintable(outcome.problem));
    const QString errors = QString::fromUtf8(outcome.output);
    if (!error) {
        QVERIFY2(errors.isEmpty(), qPrintable(errors));
        return;
    }
    QVERIFY2(errors.contains(QStringLiteral("GM2.spt")), qPrintable(errors));
    QVERIFY2(errors.contains(fixture.contains(QStringLiteral("hard"))
                                 ? QStringLiteral("hard links")
                                 : QStringLiteral("leads out")),
             qPrintable(errors));
}

// The gunsight file exchanged with a link to nothing, over and over, while a player other than
// root loads: "write-protected" is said only of a file that is, told from the very entry looked
// at, never from a second look by name that meets the link.
void TestSharedFolders::writeProtectedOnlyWhenItIs()
{
    constexpr int Loads = 1000;
    if (!needRoot())
        SKIP_OR_FAIL_UNDER_CI(QStringLiteral("only root may act as two users"));
    const QString sight = catalogue_->dataFolder() + QStringLiteral("/Sights/GM2.spt");
    const QString flip = catalogue_->simFolder() + QStringLiteral("/flip");
    QVERIFY(giveToNobody(catalogue_->gunsightTarget()));
    QVERIFY(makeLink(QStringLiteral("nowhere"), flip, Nobody));
    const QString target = catalogue_->gunsightTarget();
    const ChildOutcome outcome = RunInChild([&] {
        if (!BecomeNobody())
            return QByteArray("cannot become nobody");
        Swapper swapper(target, flip);
        int installed = 0, refused = 0, writeProtected = 0;
        for (int i = 0; i < Loads; ++i) {
            try {
                InstallGunsight(FileToRead::givenPath(sight), target);
                ++installed;
            } catch (const FileFailure& failure) {
                ++refused;
                if (failure.reason().contains(QStringLiteral("write-protected")))
                    ++writeProtected;
            }
        }
        const bool swapped = swapper.stop();
        return QByteArray::number(writeProtected) + ' ' + QByteArray::number(installed) + ' ' +
               QByteArray::number(refused) + ' ' + QByteArray(swapped ? "swapped" : "not swapped");
    });
    QVERIFY2(outcome.ran, qPrintable(outcome.problem));
    const QList<QByteArray> counts = outcome.output.split(' ');
    QCOMPARE(counts.size(), 4);
    QCOMPARE(counts.at(3), QByteArray("swapped"));
    QCOMPARE(counts.at(0), QByteArray("0"));
    // Both kinds of instant were met: some loads found the file, some the link.
    QVERIFY2(counts.at(1).toInt() > 0 && counts.at(2).toInt() > 0, outcome.output.constData());
}

QTEST_MAIN(TestSharedFolders)
#include "tst_shared_folders.moc"
