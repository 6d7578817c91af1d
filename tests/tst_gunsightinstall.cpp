/*
 * Exercises InstallGunsight on real files in a fresh temporary folder that stands for the
 * simulator's. A test writes a sight file and usually an old gunsight, runs the installation, then
 * compares the target's bytes or metadata and, in many cases, the folder listing, which gives away
 * a stray temporary file. Faults come in through an optional ChunkWriter, a callback that takes
 * the place of the plain device write and can fail, throw, shorten or alter data, or change the
 * source in the middle of the copy. Cases that change user or might block run in a child process,
 * which hands its result back as bytes.
 */
#include "ChildProcess.h"
#include "FaultSetup.h"
#include "FileFailure.h"
#include "GunsightInstall.h"
#include "TestCatalogue.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QIODevice>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <fcntl.h>
#include <new>
#include <stdexcept>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

// The one write of the program: a sight file copied over the simulator's gunsight.
class TestGunsightInstall : public QObject
{
    Q_OBJECT
private slots:
    // QtTest runs init() before each test function, and again before each data row. A slot ending
    // in _data fills the table for the slot of the same name, so the two must be renamed together.
    void init();
    void copiesByteForByte_data();
    void copiesByteForByte();
    void missingSourceChangesNothing();
    void unfitSourceChangesNothing_data();
    void unfitSourceChangesNothing();
    void failedWriteKeepsTheOldTarget_data();
    void failedWriteKeepsTheOldTarget();
    void shortWritesAreRetried();
    void throwingWriterLeavesNoFile_data();
    void throwingWriterLeavesNoFile();
    void sightChangedWhileCopiedKeepsTheOldTarget_data();
    void sightChangedWhileCopiedKeepsTheOldTarget();
    void wrongBytesReadBackKeepTheOldTarget();
    void folderInTheWayChangesNothing();
    void writeProtectedTargetIsRespected();
    void keepsOwnerGroupAndMode_data();
    void keepsOwnerGroupAndMode();
    void firstGunsightHasTheUsersUmask_data();
    void firstGunsightHasTheUsersUmask();
    void removesOnlyItsOwnCrashLeftovers();
    void crashLeftoversOfTheCurrentForm_data();
    void crashLeftoversOfTheCurrentForm();
    void noLeftoversTidiedBesideTheTargetOfALink();
    void fifoLeftoverIsNotWaitedOn();

private:
    // Lies two folders below the temporary one, so a written sight file shows up in simEntries()
    // as the single entry "tool".
    QString source_;
    QString target_;
    // Lists the top level only, which is where the target stands; what happens inside "tool" is
    // not seen.
    QStringList simEntries() const;
    QByteArray read(const QString& path) const;
    // Owns the folder on disk: replacing or destroying it deletes the folder with everything in
    // it.
    std::unique_ptr<QTemporaryDir> sim_;
};

namespace
{
// The length is given because the text holds a NUL, at which a plain conversion would stop: 12
// letters and spaces plus CR, LF, NUL and Ctrl-Z make 16.
const QByteArray OldGunsight = QByteArray("old gunsight\r\n\0\x1A", 16);
// The player, when root installs: the user "nobody".
constexpr uid_t Player = Nobody;
constexpr gid_t PlayersGroup = NobodysGroup;

// Giving a file to another user takes root's rights, so callers ask for it only when the effective
// user is root.
bool giveToPlayer(const QString& path)
{
    return ::chown(QFile::encodeName(path).constData(), Player, PlayersGroup) == 0;
}

bool setMode(const QString& path, mode_t mode)
{
    return ::chmod(QFile::encodeName(path).constData(), mode) == 0;
}

// Follows links, and gives -1 when the file cannot be looked at, a value no real size can equal.
qint64 sizeOf(const QString& path)
{
    struct stat status {
    };
    return ::stat(QFile::encodeName(path).constData(), &status) == 0 ? qint64(status.st_size) : -1;
}

// Another process that makes the file at `path` longer by a mebibyte every 5 ms, as a sight file
// still being downloaded or written by a looping tool is, up to 64 MiB (a copy that follows it
// still ends); it ends with this test.
pid_t startGrowing(const QString& path)
{
    // Encoded before the fork, so that the child needs nothing but system calls on a ready byte
    // string.
    const QByteArray native = QFile::encodeName(path);
    const pid_t grower = ::fork();
    if (grower == 0) {
        struct stat status {
        };
        // Ends early once the file is gone, since stat then fails; otherwise 64 steps with 5 ms
        // pauses take about a third of a second or more.
        for (int step = 0; step < 64 && ::stat(native.constData(), &status) == 0; ++step) {
            // Truncating to a greater length extends the file with zero bytes, so nothing has to
            // be written to make it grow.
            if (::truncate(native.constData(), status.st_size + 1024 * 1024) != 0)
                break;
            ::usleep(5000);
        }
        ::_exit(0);
    }
    // Only the parent gets here, the child having left through _exit. The value is -1 if the fork
    // failed, and the caller must reap the process otherwise.
    return grower;
}

} // namespace

// Neither path exists afterwards, not even the folder "tool"; each test creates what it needs.
void TestGunsightInstall::init()
{
    // The assignment destroys the folder of the previous test or row, so no state carries over
    // from one to the next.
    sim_ = std::make_unique<QTemporaryDir>();
    QVERIFY(sim_->isValid());
    source_ = sim_->filePath(QStringLiteral("tool/Sights/Revi.spt"));
    target_ = sim_->filePath(QStringLiteral("gunsight.spt"));
}

QStringList TestGunsightInstall::simEntries() const
{
    // Hidden is included so that a temporary file with a leading dot would be noticed. Without
    // QDir::System, FIFOs are left out, so a test about one must look at it directly. Entries come
    // sorted by name, which the expected lists rely on.
    return QDir(sim_->path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
}

QByteArray TestGunsightInstall::read(const QString& path) const
{
    QFile file(path);
    // A marker instead of empty bytes, so that a missing or unreadable file is not taken for an
    // empty one in a comparison.
    if (!file.open(QIODevice::ReadOnly))
        return "<unreadable>";
    return file.readAll();
}

void TestGunsightInstall::copiesByteForByte_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<bool>("targetExists");
    // Split in two because a hex escape takes every hex digit that follows: in one literal, \x1A
    // and the F would merge into a single escape.
    static const char awkward[] = "A\r\nB\nC\rD\0E\x1A"
                                  "F\r\r\n\x1A\xFF";
    // sizeof counts the embedded NUL, which strlen would stop at; minus one drops the terminator,
    // leaving 17 bytes.
    const QByteArray textModeBytes(awkward, sizeof awkward - 1);
    QTest::newRow("CR, LF, NUL, Ctrl-Z, new target") << textModeBytes << false;
    QTest::newRow("CR, LF, NUL, Ctrl-Z over an old target") << textModeBytes << true;
    // 65537 bytes, so that one byte is left over after a full 64 KiB.
    QTest::newRow("a chunk and one byte") << Noise(64 * 1024 + 1, 1940) << true;
    QTest::newRow("several megabytes") << Noise(5 * 1024 * 1024 + 17, 1940) << true;
}

void TestGunsightInstall::copiesByteForByte()
{
    QFETCH(QByteArray, content);
    QFETCH(bool, targetExists);
    WriteFileOrFail(source_, content);
    // The old file has 100016 bytes, more than the 17 or 65537 of the smaller rows, so a copy
    // written over it without cutting it would leave a visible tail.
    if (targetExists)
        WriteFileOrFail(target_, OldGunsight + Noise(100000, 1940));

    InstallGunsight(FileToRead::givenPath(source_), target_);
    QCOMPARE(read(target_), content);
    // Nothing but the target and the sight's folder may remain, so a temporary file left by a
    // successful run fails here too.
    QCOMPARE(simEntries(), (QStringList{"gunsight.spt", "tool"}));

    // Again, and the result is the same.
    InstallGunsight(FileToRead::givenPath(source_), target_);
    QCOMPARE(read(target_), content);
}

void TestGunsightInstall::missingSourceChangesNothing()
{
    // The source is deliberately not written; as its folder is not made either, "tool" is absent
    // from the listing expected below.
    WriteFileOrFail(target_, OldGunsight);
    try {
        InstallGunsight(FileToRead::givenPath(source_), target_);
        QFAIL("no failure");
    } catch (const FileFailure& failure) {
        QCOMPARE(failure.code(), FailureCode::FileNotFound);
        QCOMPARE(failure.path(), source_);
    }
    QCOMPARE(read(target_), OldGunsight);
    QCOMPARE(simEntries(), (QStringList{"gunsight.spt"}));
}

void TestGunsightInstall::unfitSourceChangesNothing_data()
{
    QTest::addColumn<QString>("kind"); // what stands at the sight file's path
    QTest::addColumn<QString>("reason");
    QTest::newRow("empty file") << "empty"
                                << "the sight file is empty";
    // Opening a FIFO would wait for a writer that never comes.
    QTest::newRow("FIFO") << "fifo"
                          << "it is a FIFO, not a regular file";
    // Copying it would fill the simulator's disk.
    QTest::newRow("link to /dev/zero") << "zero"
                                       << "it is a device, not a regular file";
}

void TestGunsightInstall::unfitSourceChangesNothing()
{
    QFETCH(QString, kind);
    QFETCH(QString, reason);
    WriteFileOrFail(target_, OldGunsight);
    // Neither mkfifo nor a link creates parent folders, so they are made here first.
    QVERIFY(QDir().mkpath(QFileInfo(source_).absolutePath()));
    if (kind == u"empty")
        WriteFileOrFail(source_, {});
    else if (kind == u"fifo")
        QCOMPARE(::mkfifo(QFile::encodeName(source_).constData(), 0644), 0);
    else
        QVERIFY(QFile::link(QStringLiteral("/dev/zero"), source_));
    try {
        InstallGunsight(FileToRead::givenPath(source_), target_);
        QFAIL("no failure");
    } catch (const FileFailure& failure) {
        // Something does stand at the path, so the failure must not be reported as a missing file,
        // even though no sight can be read from it.
        QVERIFY(!failure.isFileNotFound());
        QCOMPARE(failure.path(), source_);
        QVERIFY2(failure.reason().contains(reason), qPrintable(failure.reason()));
    }
    QCOMPARE(read(target_), OldGunsight);
    QCOMPARE(simEntries(), (QStringList{"gunsight.spt", "tool"}));
}

void TestGunsightInstall::failedWriteKeepsTheOldTarget_data()
{
    QTest::addColumn<qint64>("failAfter"); // bytes that reach the file before the fault
    QTest::addColumn<bool>("shortWrite");  // the fault: a short write rather than an error
    QTest::newRow("error on the first chunk") << qint64(0) << false;
    // Three chunks of 64 KiB pass, 196608 bytes; the fourth finds no room left and gets -1.
    QTest::newRow("error halfway") << qint64(3 * 64 * 1024) << false;
    // The fourth chunk finds room for 100 of its bytes and 100 is returned. When the rest is
    // offered again, the room is 0 and so is the result: a device that takes nothing more without
    // reporting an error.
    QTest::newRow("short write halfway") << qint64(3 * 64 * 1024 + 100) << true;
}

void TestGunsightInstall::failedWriteKeepsTheOldTarget()
{
    QFETCH(qint64, failAfter);
    QFETCH(bool, shortWrite);
    WriteFileOrFail(source_, Noise(6 * 64 * 1024, 1940));
    WriteFileOrFail(target_, OldGunsight);

    // Captured by reference, so the count runs on across the calls for one installation.
    qint64 written = 0;
    const ChunkWriter faulty = [&](QIODevice& device, QByteArrayView chunk) -> qint64 {
        // What may still be written before the fault; it does not fall below zero, since a larger
        // chunk is cut to it.
        const qint64 room = failAfter - written;
        if (room >= chunk.size()) {
            written += device.write(chunk.data(), chunk.size());
            return chunk.size();
        }
        if (!shortWrite)
            return -1;
        written += device.write(chunk.data(), room);
        return room;
    };
    try {
        InstallGunsight(FileToRead::givenPath(source_), target_, faulty);
        QFAIL("no failure");
    } catch (const FileFailure& failure) {
        QCOMPARE(failure.code(), FailureCode::DeviceIOError);
        // The fault is blamed on the target the user knows, not on the source or on a temporary
        // name.
        QCOMPARE(failure.path(), target_);
    }
    QCOMPARE(read(target_), OldGunsight);
    QCOMPARE(simEntries(), (QStringList{"gunsight.spt", "tool"}));
}

void TestGunsightInstall::throwingWriterLeavesNoFile_data()
{
    QTest::addColumn<int>("throwAt");      // the chunk whose write throws
    QTest::addColumn<bool>("outOfMemory"); // std::bad_alloc, else std::runtime_error
    QTest::newRow("runtime_error at the first chunk") << 1 << false;
    QTest::newRow("bad_alloc halfway") << 3 << true;
    // The sight is six chunks long, so at the sixth call the new file is already five sixths
    // written and still has to go.
    QTest::newRow("runtime_error at the last chunk") << 6 << false;
}

// Whatever ends the copy, an exception included, takes the new file with it.
void TestGunsightInstall::throwingWriterLeavesNoFile()
{
    QFETCH(int, throwAt);
    QFETCH(bool, outOfMemory);
    WriteFileOrFail(source_, Noise(6 * 64 * 1024, 1940));
    WriteFileOrFail(target_, OldGunsight);
    int chunks = 0;
    // Each call passes its chunk on whole, so calls and chunks count alike.
    const ChunkWriter throwing = [&](QIODevice& device, QByteArrayView chunk) -> qint64 {
        if (++chunks == throwAt) {
            if (outOfMemory)
                throw std::bad_alloc();
            throw std::runtime_error("the writer gave up");
        }
        return device.write(chunk.data(), chunk.size());
    };
    // Records which type came out; the exception must reach the caller as it was thrown, not
    // turned into another kind.
    QString thrown;
    try {
        InstallGunsight(FileToRead::givenPath(source_), target_, throwing);
    } catch (const std::bad_alloc&) {
        thrown = QStringLiteral("bad_alloc");
    } catch (const std::runtime_error&) {
        thrown = QStringLiteral("runtime_error");
    }
    QCOMPARE(thrown, outOfMemory ? QStringLiteral("bad_alloc") : QStringLiteral("runtime_error"));
    QCOMPARE(read(target_), OldGunsight);
    QCOMPARE(simEntries(), (QStringList{"gunsight.spt", "tool"}));
}

// A device may take fewer bytes than offered without failing; the rest is offered again.
void TestGunsightInstall::shortWritesAreRetried()
{
    // 196615 bytes: three full chunks of 64 KiB and a short one of 7.
    const QByteArray content = Noise(3 * 64 * 1024 + 7, 1940);
    WriteFileOrFail(source_, content);
    WriteFileOrFail(target_, OldGunsight);
    int calls = 0;
    const ChunkWriter trickle = [&](QIODevice& device, QByteArrayView chunk) -> qint64 {
        ++calls;
        // Takes at most 1000 bytes a call: a 65536-byte chunk needs 65 calls of 1000 and one of
        // 536, the last 7 bytes one more, 199 in all.
        return device.write(chunk.data(), qMin<qint64>(chunk.size(), 1000));
    };
    InstallGunsight(FileToRead::givenPath(source_), target_, trickle);
    QCOMPARE(read(target_), content);
    // A lower bound, 196 here, that shows the writer really was called again for the remainders
    // without fixing the chunk size.
    QVERIFY(calls >= content.size() / 1000);
    QCOMPARE(simEntries(), (QStringList{"gunsight.spt", "tool"}));
}

void TestGunsightInstall::sightChangedWhileCopiedKeepsTheOldTarget_data()
{
    QTest::addColumn<QString>("change");
    // Copied for as long as it grows, it would fill the simulator's disk.
    QTest::newRow("growing, by another process, from the first chunk on") << "growing";
    QTest::newRow("cut to a third at the first chunk") << "shrinking";
    QTest::newRow("one byte more once the last chunk is read") << "one byte more";
}

// The sight file is copied for as long as it was when it was looked at; one that grows or
// shrinks meanwhile is no sight to install.
void TestGunsightInstall::sightChangedWhileCopiedKeepsTheOldTarget()
{
    QFETCH(QString, change);
    // 262144 bytes, four chunks, so there is something left to read when the first chunk is
    // written.
    const QByteArray content = Noise(4 * 64 * 1024, 1940);
    WriteFileOrFail(source_, content);
    WriteFileOrFail(target_, OldGunsight);
    // Stays -1 in the rows that start no process.
    pid_t grower = -1;
    qint64 copied = 0;
    const ChunkWriter changing = [&](QIODevice& device, QByteArrayView chunk) -> qint64 {
        // copied is raised only further down, so it is zero just in the first call, when one chunk
        // has been read and the rest has not.
        if (copied == 0 && change == u"growing") {
            grower = startGrowing(source_);
            // Until the other process has made it longer at least once.
            for (int wait = 0; wait < 2000 && sizeOf(source_) == content.size(); ++wait)
                ::usleep(1000);
        } else if (copied == 0 && change == u"shrinking") {
            ::truncate(QFile::encodeName(source_).constData(), content.size() / 3);
        }
        // Counts what was offered, before the write, so that the last chunk is recognised in the
        // call that delivers it.
        copied += chunk.size();
        // By now the whole expected length has been read, so reading alone meets no surprise; only
        // another look at the source can find the extra byte.
        if (copied == content.size() && change == u"one byte more") {
            QFile grown(source_);
            if (grown.open(QIODevice::Append))
                grown.write("x", 1);
        }
        return device.write(chunk.data(), chunk.size());
    };
    // A string instead of QFAIL in the try block, because QFAIL would return at once and an
    // unexpected success would skip the ending of the other process below.
    QString outcome = QStringLiteral("installed");
    try {
        InstallGunsight(FileToRead::givenPath(source_), target_, changing);
    } catch (const FileFailure& failure) {
        outcome = failure.reason();
        QCOMPARE(failure.code(), FailureCode::PathFileAccessError);
        QCOMPARE(failure.role(), FileRole::Sight);
        QCOMPARE(failure.path(), source_);
    }
    // The check matters beyond the rows without a process: kill with -1 would signal every process
    // this user may signal. waitpid then collects the child so that no zombie stays.
    if (grower > 0) {
        ::kill(grower, SIGKILL);
        ::waitpid(grower, nullptr, 0);
    }
    // Guards the test itself: if the file had not grown, the comparison of the outcome would say
    // nothing about growth.
    QVERIFY2(change != u"growing" || sizeOf(source_) > content.size(),
             "the other process did not make the sight file longer");
    QCOMPARE(outcome, QStringLiteral("the sight file changed while it was copied"));
    QCOMPARE(read(target_), OldGunsight);
    QCOMPARE(simEntries(), (QStringList{"gunsight.spt", "tool"}));
}

// Every write reports success, yet other bytes reach the file: the read-back finds it before
// the new file replaces the old one.
void TestGunsightInstall::wrongBytesReadBackKeepTheOldTarget()
{
    WriteFileOrFail(source_, Noise(100000, 1940));
    WriteFileOrFail(target_, OldGunsight);
    const ChunkWriter garbling = [](QIODevice& device, QByteArrayView chunk) -> qint64 {
        QByteArray changed = chunk.toByteArray();
        // Inverting a byte is certain to change it, and the length stays the same, so a comparison
        // of sizes would not notice. With 100000 bytes in chunks of 64 KiB, bytes 32768 and 82768
        // are altered.
        changed[changed.size() / 2] = char(~changed.at(changed.size() / 2));
        return device.write(changed);
    };
    try {
        InstallGunsight(FileToRead::givenPath(source_), target_, garbling);
        QFAIL("no failure");
    } catch (const FileFailure& failure) {
        QCOMPARE(failure.code(), FailureCode::DeviceIOError);
        QCOMPARE(failure.role(), FileRole::InstalledGunsight);
        // Only a part of the reason is compared, so the rest of its wording may change.
        QVERIFY2(failure.reason().contains(QStringLiteral("differs")),
                 qPrintable(failure.reason()));
    }
    QCOMPARE(read(target_), OldGunsight);
    QCOMPARE(simEntries(), (QStringList{"gunsight.spt", "tool"}));
}

void TestGunsightInstall::folderInTheWayChangesNothing()
{
    WriteFileOrFail(source_, "sight");
    QVERIFY(QDir().mkdir(target_));
    // Makes the folder non-empty and gives the test something to find again, so that removing or
    // replacing the folder would show.
    WriteFileOrFail(target_ + QStringLiteral("/inside"), "kept");
    try {
        InstallGunsight(FileToRead::givenPath(source_), target_);
        QFAIL("no failure");
    } catch (const FileFailure& failure) {
        QCOMPARE(failure.code(), FailureCode::PathFileAccessError);
    }
    QCOMPARE(read(target_ + QStringLiteral("/inside")), QByteArray("kept"));
    QCOMPARE(simEntries(), (QStringList{"gunsight.spt", "tool"}));
}

// Root may write any file: as root, the installation runs as the user whose file it is.
void TestGunsightInstall::writeProtectedTargetIsRespected()
{
    WriteFileOrFail(source_, "sight");
    WriteFileOrFail(target_, OldGunsight);
    // Replacing a file by renaming needs write permission on the folder, not on the file, so the
    // target's own mode has to be consulted for this to be refused.
    QVERIFY(setMode(target_, 0444));
    const bool asRoot = ::geteuid() == 0;
    // The temporary folder is open to its owner alone. Once it belongs to the player, the child
    // can enter it and create files there, which leaves the target's mode as the reason for the
    // refusal.
    if (asRoot)
        QVERIFY(giveToPlayer(sim_->path()) && giveToPlayer(target_));
    // Giving up root is confined to a child, so the tests that follow keep their rights.
    const ChildOutcome child = RunInChild([&] {
        if (asRoot && !BecomeNobody())
            return QByteArray("this child cannot become the user nobody");
        try {
            InstallGunsight(FileToRead::givenPath(source_), target_);
            return QByteArray("installed");
        } catch (const FileFailure& failure) {
            // Only bytes come back from the child, so the code travels as a decimal number and is
            // compared in that form.
            return QByteArray::number(int(failure.code()));
        }
    });
    QVERIFY2(child.ran, qPrintable(child.problem));
    QCOMPARE(child.output, QByteArray::number(int(FailureCode::PermissionDenied)));
    QCOMPARE(read(target_), OldGunsight);
    QCOMPARE(simEntries(), (QStringList{"gunsight.spt", "tool"}));
}

void TestGunsightInstall::keepsOwnerGroupAndMode_data()
{
    // With no target, the mode column is not used: the expected mode comes from the umask instead.
    QTest::addColumn<bool>("targetExists");
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("playersFile"); // the target, or the folder for a new one, is another
                                           // user's; root installs
    QTest::newRow("the player's 0600 gunsight") << true << 0600 << true;
    QTest::newRow("the player's 0640 gunsight") << true << 0640 << true;
    QTest::newRow("no gunsight yet, in the player's folder") << false << 0 << true;
    // Runs without root as well. 0604 is not what the common umasks give, so a new file's default
    // mode would not pass for it.
    QTest::newRow("this user's own 0604 gunsight") << true << 0604 << false;
}

void TestGunsightInstall::keepsOwnerGroupAndMode()
{
    QFETCH(bool, targetExists);
    QFETCH(int, mode);
    QFETCH(bool, playersFile);
    if (playersFile && ::geteuid() != 0)
        SKIP_OR_FAIL_UNDER_CI("only root may write another user's file and keep its owner");
    WriteFileOrFail(source_, "sight");
    if (targetExists) {
        WriteFileOrFail(target_, OldGunsight);
        QVERIFY(setMode(target_, mode_t(mode)));
    }
    // A new gunsight has no earlier owner, so its folder is given away and serves as the model.
    if (playersFile)
        QVERIFY(giveToPlayer(targetExists ? target_ : sim_->path()));
    // Taken from the old target, or from the folder if there is none; owner and group afterwards
    // must match it.
    struct stat before {
    };
    QCOMPARE(::stat(QFile::encodeName(targetExists ? target_ : sim_->path()).constData(), &before),
             0);
    // umask can be read only by setting it, so it is set to 0 for a moment and put back by the
    // next call.
    const mode_t mask = ::umask(0);
    ::umask(mask);

    InstallGunsight(FileToRead::givenPath(source_), target_);
    struct stat after {
    };
    QCOMPARE(::stat(QFile::encodeName(target_).constData(), &after), 0);
    QCOMPARE(read(target_), QByteArray("sight"));
    QCOMPARE(after.st_uid, before.st_uid);
    QCOMPARE(after.st_gid, before.st_gid);
    // 07777 drops the file type and keeps the permissions with the setuid, setgid and sticky bits.
    // For a new file under umask 022, 0666 & ~022 gives 0644.
    QCOMPARE(int(after.st_mode & 07777), targetExists ? mode : int(0666 & ~mask));
    QCOMPARE(simEntries(), (QStringList{"gunsight.spt", "tool"}));
}

void TestGunsightInstall::firstGunsightHasTheUsersUmask_data()
{
    QTest::addColumn<int>("umask");
    QTest::addColumn<int>("mode");
    QTest::newRow("022") << 022 << 0644;
    // 0666 & ~027: the group loses write and others lose everything, which leaves 0640.
    QTest::newRow("027") << 027 << 0640;
    QTest::newRow("077") << 077 << 0600;
    QTest::newRow("002, a group that shares") << 002 << 0664;
}

// Where no gunsight stood, the new one has the permissions of any file the player makes there.
void TestGunsightInstall::firstGunsightHasTheUsersUmask()
{
    QFETCH(int, umask);
    QFETCH(int, mode);
    WriteFileOrFail(source_, "sight");
    // The umask belongs to the whole process, so it is put back before any check can return from
    // this function; that is why the failure is kept as text.
    const mode_t before = ::umask(mode_t(umask));
    QString outcome = QStringLiteral("installed");
    try {
        InstallGunsight(FileToRead::givenPath(source_), target_);
    } catch (const FileFailure& failure) {
        outcome = failure.reason();
    }
    ::umask(before);
    QCOMPARE(outcome, QStringLiteral("installed"));
    struct stat after {
    };
    QCOMPARE(::stat(QFile::encodeName(target_).constData(), &after), 0);
    QCOMPARE(int(after.st_mode & 07777), mode);
}

// What a crashed installation may leave goes with the next one; nothing else does: not a file
// whose process still runs or that some process holds locked, not a link, nor any other name.
void TestGunsightInstall::removesOnlyItsOwnCrashLeftovers()
{
    WriteFileOrFail(source_, "sight");
    WriteFileOrFail(target_, OldGunsight);
    // Of the files laid out here, this is the only one the installation may remove; it is left out
    // of the expected list.
    const QString crashed = QStringLiteral("gunsight.spt.zrv-%1").arg(EndedProcess());
    const QString held = QStringLiteral("gunsight.spt.zrv-%1").arg(EndedProcess());
    const QString link = QStringLiteral("gunsight.spt.zrv-%1").arg(EndedProcess());
    // The parent of this test is sure to be another process and is expected to be running still.
    const QString running = QStringLiteral("gunsight.spt.zrv-%1").arg(::getppid());
    // Each misses the pattern in one place: no process id part, a letter after the digits, another
    // file's name.
    const QStringList others = {QStringLiteral("gunsight.spt.Ab12Cd"),
                                QStringLiteral("gunsight.spt.zrv-12x"),
                                QStringLiteral("other.spt.zrv-%1").arg(EndedProcess())};
    for (const QString& name : QStringList{crashed, held, running} + others)
        WriteFileOrFail(sim_->filePath(name), "leftover");
    // Points to an existing folder, since the listing leaves out links that lead nowhere.
    QVERIFY(QFile::link(QStringLiteral("tool"), sim_->filePath(link)));
    const int lock = ::open(QFile::encodeName(sim_->filePath(held)).constData(), O_RDONLY);
    QVERIFY(lock >= 0);
    // A flock lock belongs to the opened file, not to the process, so it also stands against an
    // installation that opens the file again in this same process.
    QCOMPARE(::flock(lock, LOCK_EX), 0);

    InstallGunsight(FileToRead::givenPath(source_), target_);
    ::close(lock);
    QCOMPARE(read(target_), QByteArray("sight"));
    QStringList kept = QStringList{"gunsight.spt", "tool", held, link, running} + others;
    // The process ids are known only at run time and decide the order, so the expected names are
    // sorted like the listing.
    kept.sort();
    QCOMPARE(simEntries(), kept);
}

void TestGunsightInstall::crashLeftoversOfTheCurrentForm_data()
{
    QTest::addColumn<QString>("name");    // %1 stands for the process id
    QTest::addColumn<QString>("process"); // "ended", "running" or "held" (ended, but locked)
    QTest::addColumn<bool>("removed");
    // Sixteen lower-case hex digits; the rows below vary the count and the case, and only the
    // exact form of an ended, unlocked process is removed.
    const QString random = QStringLiteral("0123456789abcdef");
    QTest::newRow("ended") << "gunsight.spt.zrv-%1-" + random << "ended" << true;
    QTest::newRow("still running") << "gunsight.spt.zrv-%1-" + random << "running" << false;
    QTest::newRow("ended, but held locked") << "gunsight.spt.zrv-%1-" + random << "held" << false;
    QTest::newRow("fifteen digits") << "gunsight.spt.zrv-%1-" + random.left(15) << "ended" << false;
    QTest::newRow("seventeen digits") << "gunsight.spt.zrv-%1-" + random + u'0' << "ended" << false;
    QTest::newRow("upper-case digits")
        << "gunsight.spt.zrv-%1-" + random.toUpper() << "ended" << false;
    QTest::newRow("another file's") << "other.spt.zrv-%1-" + random << "ended" << false;
}

// The names an installation of today leaves: the process id and sixteen random digits.
void TestGunsightInstall::crashLeftoversOfTheCurrentForm()
{
    QFETCH(QString, name);
    QFETCH(QString, process);
    QFETCH(bool, removed);
    WriteFileOrFail(source_, "sight");
    WriteFileOrFail(target_, OldGunsight);
    // The "held" case also uses an ended process, which leaves the lock as the only reason to keep
    // the file.
    const qint64 pid = process == u"running" ? qint64(::getppid()) : EndedProcess();
    const QString leftover = name.arg(pid);
    WriteFileOrFail(sim_->filePath(leftover), "leftover");
    int lock = -1;
    if (process == u"held") {
        lock = ::open(QFile::encodeName(sim_->filePath(leftover)).constData(), O_RDONLY);
        QVERIFY(lock >= 0);
        QCOMPARE(::flock(lock, LOCK_EX), 0);
    }

    InstallGunsight(FileToRead::givenPath(source_), target_);
    // Closing the descriptor releases the lock; it is done before the checks, which may return
    // early.
    if (lock >= 0)
        ::close(lock);
    QCOMPARE(read(target_), QByteArray("sight"));
    QStringList kept{"gunsight.spt", "tool"};
    if (!removed)
        kept.append(leftover);
    kept.sort();
    QCOMPARE(simEntries(), kept);
}

// Through the player's own link, the new file goes beside the file it leads to; that folder is
// the player's, not the simulator's, and what lies there under a leftover's name is theirs.
void TestGunsightInstall::noLeftoversTidiedBesideTheTargetOfALink()
{
    WriteFileOrFail(source_, "sight");
    const QString elsewhere = sim_->filePath(QStringLiteral("elsewhere"));
    WriteFileOrFail(elsewhere + QStringLiteral("/gunsight.spt"), OldGunsight);
    // A relative link is resolved from the folder it lies in, so this leads to the file just
    // written.
    QVERIFY(QFile::link(QStringLiteral("elsewhere/gunsight.spt"), target_));
    // The same form that is removed beside an ordinary target, so here only the place can save it.
    const QString leftover =
        QStringLiteral("gunsight.spt.zrv-%1-0123456789abcdef").arg(EndedProcess());
    WriteFileOrFail(elsewhere + u'/' + leftover, "the player's own");

    InstallGunsight(FileToRead::givenPath(source_), target_);
    QCOMPARE(read(elsewhere + QStringLiteral("/gunsight.spt")), QByteArray("sight"));
    // The link must still be a link: a rename onto the link's own path would have put a regular
    // file there.
    QCOMPARE(QFileInfo(target_).symLinkTarget(), elsewhere + QStringLiteral("/gunsight.spt"));
    QCOMPARE(QDir(elsewhere).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
             (QStringList{"gunsight.spt", leftover}));
}

// A FIFO under a leftover's name is no leftover; opened to look at it, it must not make the
// installation wait for a writer.
void TestGunsightInstall::fifoLeftoverIsNotWaitedOn()
{
    WriteFileOrFail(source_, "sight");
    WriteFileOrFail(target_, OldGunsight);
    // Name and process id fit a leftover in full, so only the file's type tells it apart.
    const QString fifo = QStringLiteral("gunsight.spt.zrv-%1-0123456789abcdef").arg(EndedProcess());
    QCOMPARE(::mkfifo(QFile::encodeName(sim_->filePath(fifo)).constData(), 0666), 0);
    // A blocking open cannot be broken off from within, so it is confined to a child that the
    // alarm's signal would end.
    const ChildOutcome child = RunInChild([&] {
        ::alarm(20); // a wait would end the child, not this test
        try {
            InstallGunsight(FileToRead::givenPath(source_), target_);
            return QByteArray("installed");
        } catch (const FileFailure& failure) {
            return failure.reason().toUtf8();
        }
    });
    QVERIFY2(child.ran, qPrintable(child.problem));
    QCOMPARE(child.output, QByteArray("installed"));
    QCOMPARE(read(target_), QByteArray("sight"));
    struct stat kept {
    };
    // lstat looks at the name itself, and is needed because simEntries() does not list a FIFO.
    QCOMPARE(::lstat(QFile::encodeName(sim_->filePath(fifo)).constData(), &kept), 0);
    QVERIFY(S_ISFIFO(kept.st_mode));
    // The FIFO's absence here comes from the listing's filter; the check is for other stray files.
    QCOMPARE(simEntries(), (QStringList{"gunsight.spt", "tool"}));
}

// No application object is created; the tests need only files and processes, not an event loop.
QTEST_APPLESS_MAIN(TestGunsightInstall)
#include "tst_gunsightinstall.moc"
