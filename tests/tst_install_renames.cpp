#include "FileFailure.h"
#include "GunsightInstall.h"
#include "TestCatalogue.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <new>
#include <stdexcept>
#include <unistd.h>

// Another user's move at the very instant an installation renames its new file, made there
// every time by racing-renames.cpp (loaded before the C library), and the named new file of a
// filesystem without unnamed files, which the same library plays. Whatever the other user did,
// the installation removes no file of theirs and says "installed" only when the gunsight's
// name leads to the new gunsight.
class TestInstallRenames : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void anotherFileAtTheRename_data();
    void anotherFileAtTheRename();
    void namedNewFileIsLockedWhileWritten_data();
    void namedNewFileIsLockedWhileWritten();
    void namedNewFilesAreUnguessable();
    void namedNewFileGoesWithAnException_data();
    void namedNewFileGoesWithAnException();

private:
    QStringList simEntries() const;
    QString sim() const { return scratch_->filePath(QStringLiteral("sim")); }
    QString target() const { return sim() + QStringLiteral("/gunsight.spt"); }
    QString source() const { return sim() + QStringLiteral("/tool/Sights/Revi.spt"); }
    std::unique_ptr<QTemporaryDir> scratch_;
};

namespace
{
const QByteArray Old = QByteArray("old gunsight\r\n\0\x1A", 16);
const QByteArray Fresh = Noise(3 * 64 * 1024 + 11, 1944);
const QByteArray Theirs = QByteArray("another user's file");

QByteArray contents(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

void race(const char* which)
{
    ::setenv("ZRV_RACE", which, 1);
}

// The named new file's form, for this process.
QRegularExpression namedNewFile()
{
    return QRegularExpression(
        QStringLiteral("^gunsight\\.spt\\.zrv-%1-([0-9a-f]{16})$").arg(::getpid()));
}
} // namespace

void TestInstallRenames::initTestCase()
{
    race("named, lock checked");
    const int unnamed = ::openat(AT_FDCWD, QFile::encodeName(QDir::tempPath()).constData(),
                                 O_TMPFILE | O_RDWR, 0600);
    const int error = errno;
    if (unnamed >= 0)
        ::close(unnamed);
    ::unsetenv("ZRV_RACE");
    QVERIFY2(unnamed < 0 && error == EOPNOTSUPP,
             "unnamed files can be made: racing-renames is not loaded");
}

void TestInstallRenames::init()
{
    scratch_ = std::make_unique<QTemporaryDir>();
    QVERIFY(scratch_->isValid());
    WriteFileOrFail(source(), Fresh);
    // Where the other user keeps the file they move in: on the same filesystem, out of sight.
    const QString theirs = scratch_->filePath(QStringLiteral("theirs/file"));
    WriteFileOrFail(theirs, Theirs);
    ::setenv("ZRV_RACE_FILE", QFile::encodeName(theirs).constData(), 1);
}

void TestInstallRenames::cleanup()
{
    ::unsetenv("ZRV_RACE");
    ::unsetenv("ZRV_RACE_FILE");
}

QStringList TestInstallRenames::simEntries() const
{
    return QDir(sim()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden,
                                 QDir::Name);
}

void TestInstallRenames::anotherFileAtTheRename_data()
{
    QTest::addColumn<QByteArray>("race");
    QTest::addColumn<bool>("oldGunsight"); // a gunsight.spt stands there at first
    QTest::addColumn<QString>("reason");
    QTest::addColumn<QByteArray>("atGunsight"); // what gunsight.spt holds after
    // The exchange gives the other user's file the new one's name; as it cannot be put back,
    // that name is theirs now and stays.
    QTest::newRow("swapped in at the exchange, which cannot be undone")
        << QByteArray("swap, exchange back fails") << true
        << "another file was put in its place meanwhile, and it could not be put back "
           "(Input/output error): \"gunsight.spt\" now holds the new gunsight, and the file put "
           "in its place is named \"gunsight.spt.zrv-"
        << Fresh;
    QTest::newRow("no gunsight at first, one made before the rename")
        << QByteArray("appears before noreplace") << false
        << "another file was put in its place meanwhile" << Theirs;
    // The rename of a named new file cannot tell which file has the name it renames.
    QTest::newRow("named new file, another renamed over its name before the rename")
        << QByteArray("named, swapped") << true
        << "another file was put in its place meanwhile: \"gunsight.spt\" now holds that file, "
           "not the new gunsight"
        << Theirs;
}

void TestInstallRenames::anotherFileAtTheRename()
{
    QFETCH(QByteArray, race);
    QFETCH(bool, oldGunsight);
    QFETCH(QString, reason);
    QFETCH(QByteArray, atGunsight);
    if (oldGunsight)
        WriteFileOrFail(target(), Old);
    ::race(race.constData());
    QString outcome = QStringLiteral("installed");
    try {
        InstallGunsight(FileToRead::givenPath(source()), target());
    } catch (const FileFailure& failure) {
        QCOMPARE(failure.code(), FailureCode::PathFileAccessError);
        QCOMPARE(failure.path(), target());
        outcome = failure.reason();
    }
    ::unsetenv("ZRV_RACE");
    const QString said = QStringLiteral("the old gunsight file could not be replaced (%1");
    QVERIFY2(outcome.startsWith(said.arg(reason)), qPrintable(outcome));
    QVERIFY2(!QFile::exists(scratch_->filePath(QStringLiteral("theirs/file"))),
             "the other user's move was not made");
    QVERIFY(contents(target()) == atGunsight);
    // The other user's file is never removed: where it is not at gunsight.spt, it keeps the name
    // the report gives.
    QStringList expected{QStringLiteral("gunsight.spt"), QStringLiteral("tool")};
    if (atGunsight != Theirs) {
        const QRegularExpressionMatch named =
            QRegularExpression(QStringLiteral("is named \"(gunsight\\.spt\\.zrv-[0-9a-f-]+)\"\\)$"))
                .match(outcome);
        QVERIFY2(named.hasMatch(), qPrintable(outcome));
        QCOMPARE(contents(sim() + u'/' + named.captured(1)), Theirs);
        expected.insert(1, named.captured(1));
    }
    QCOMPARE(simEntries(), expected);
}

void TestInstallRenames::namedNewFileIsLockedWhileWritten_data()
{
    QTest::addColumn<bool>("oldGunsight");
    QTest::newRow("over an old gunsight") << true;
    QTest::newRow("the first gunsight") << false;
}

// Where the new file has a name from the start, it is locked by the time it is renamed (the
// library fails a rename of an unlocked one), so that no other installation's tidy-up could
// have taken it for a crash's leftover.
void TestInstallRenames::namedNewFileIsLockedWhileWritten()
{
    QFETCH(bool, oldGunsight);
    if (oldGunsight)
        WriteFileOrFail(target(), Old);
    race("named, lock checked");
    QStringList named;
    const ChunkWriter looking = [&](QIODevice& device, QByteArrayView chunk) -> qint64 {
        named = simEntries().filter(namedNewFile());
        return device.write(chunk.data(), chunk.size());
    };
    QString outcome = QStringLiteral("installed");
    try {
        InstallGunsight(FileToRead::givenPath(source()), target(), looking);
    } catch (const FileFailure& failure) {
        outcome = failure.reason();
    }
    QCOMPARE(outcome, QStringLiteral("installed"));
    QCOMPARE(named.size(), 1); // the named road was taken
    QVERIFY(contents(target()) == Fresh);
    QCOMPARE(simEntries(), (QStringList{"gunsight.spt", "tool"}));
}

// The name's random suffix is what keeps another user from taking it first: all of its 64 bits.
void TestInstallRenames::namedNewFilesAreUnguessable()
{
    race("named, lock checked");
    QStringList randomParts;
    for (int load = 0; load < 8; ++load) {
        const ChunkWriter looking = [&](QIODevice& device, QByteArrayView chunk) -> qint64 {
            if (chunk.size() == Fresh.size() % (64 * 1024)) // the last chunk
                for (const QString& name : simEntries())
                    if (const auto match = namedNewFile().match(name); match.hasMatch())
                        randomParts.append(match.captured(1));
            return device.write(chunk.data(), chunk.size());
        };
        InstallGunsight(FileToRead::givenPath(source()), target(), looking);
    }
    QCOMPARE(randomParts.size(), 8);
    QCOMPARE(QSet<QString>(randomParts.begin(), randomParts.end()).size(), 8);
    // Each half of the 64 bits is drawn: eight loads all without a bit in the upper half would
    // come once in 2^256.
    QStringList upperHalves;
    for (const QString& part : randomParts)
        upperHalves.append(part.left(8));
    QVERIFY2(upperHalves.filter(QRegularExpression(QStringLiteral("[^0]"))).size() > 0,
             qPrintable(randomParts.join(u' ')));
}

void TestInstallRenames::namedNewFileGoesWithAnException_data()
{
    QTest::addColumn<bool>("outOfMemory"); // std::bad_alloc, else std::runtime_error
    QTest::newRow("runtime_error") << false;
    QTest::newRow("bad_alloc") << true;
}

// A new file with a name outlives its descriptor: whatever ends the copy, an exception
// included, removes it.
void TestInstallRenames::namedNewFileGoesWithAnException()
{
    QFETCH(bool, outOfMemory);
    WriteFileOrFail(target(), Old);
    race("named, lock checked");
    int named = 0;
    const ChunkWriter throwing = [&](QIODevice& device, QByteArrayView chunk) -> qint64 {
        named = int(simEntries().filter(namedNewFile()).size());
        if (device.write(chunk.data(), chunk.size()) != chunk.size())
            return -1;
        if (outOfMemory)
            throw std::bad_alloc();
        throw std::runtime_error("the writer gave up");
    };
    bool thrown = false;
    try {
        InstallGunsight(FileToRead::givenPath(source()), target(), throwing);
    } catch (const std::bad_alloc&) {
        thrown = outOfMemory;
    } catch (const std::runtime_error&) {
        thrown = !outOfMemory;
    }
    QVERIFY(thrown);
    QCOMPARE(named, 1); // the named road was taken
    QVERIFY(contents(target()) == Old);
    QCOMPARE(simEntries(), (QStringList{"gunsight.spt", "tool"}));
}

QTEST_APPLESS_MAIN(TestInstallRenames)
#include "tst_install_renames.moc"
