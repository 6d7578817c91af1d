/*
 * Checks that folder paths and file names are derived correctly from a working folder, and that
 * the program's folders follow the path in $PWD only where that is right. The string tests pass
 * the separator to DeriveFolders themselves, so Windows and POSIX paths are both covered on one
 * machine. The later tests change the current folder and PWD, which belong to the whole process,
 * so they put both back before they end. Opened folders are compared by device and inode, not by
 * name, which lets a test rename a folder and still recognise it.
 */
#include "FolderLayout.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

class TestFolderLayout : public QObject
{
    Q_OBJECT
private slots:
    void derivesFolders_data();
    void derivesFolders();
    void buildsFileNames_data();
    void buildsFileNames();
    void workingFolderAsEntered_data();
    void workingFolderAsEntered();
    void startFoldersOpenedAsEntered_data();
    void startFoldersOpenedAsEntered();
    void startFoldersKeptWhenTheirPathMoves();
};

namespace
{

// The device and inode of the folder at `path`, as the system names them now.
QPair<quint64, quint64> folderAt(const QString& path)
{
    struct stat st {
    };
    // stat follows links, so a path through "EAW/ZRV" gives the same pair as "packs/ZRV". A path
    // that cannot be looked up gives {0, 0}.
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return {0, 0};
    return {quint64(st.st_dev), quint64(st.st_ino)};
}

// Takes the identity held by the opened folder and looks up no path, so the answer can be set
// against a folderAt result from before a rename. A null pointer or an unknown identity gives {0,
// 0}.
QPair<quint64, quint64> folderOf(const std::shared_ptr<const OpenFolder>& folder)
{
    if (!folder || !folder->identity().known)
        return {0, 0};
    return {folder->identity().device, folder->identity().inode};
}

// A scratch tree, "packs/ZRV" the catalogue folder and "EAW/ZRV" a link to it, with the
// working folder and $PWD set until it goes.
class EnteredTree
{
public:
    // `pwd` is relative to the scratch folder, and an empty one leaves PWD unset. The initialisers
    // note the old folder and PWD before the body changes either.
    explicit EnteredTree(const QString& pwd)
        : previous_(QDir::currentPath()), previousPwd_(qgetenv("PWD"))
    {
        root = QFileInfo(scratch_.path()).canonicalFilePath();
        // The links and the move into the tree depend on the folders made before them, so the
        // chain stops at the first failure and leaves `ok` false. The test must check `ok` itself,
        // since a constructor cannot end it.
        ok = QDir(root).mkpath(QStringLiteral("packs/ZRV")) &&
             QDir(root).mkpath(QStringLiteral("EAW")) &&
             QDir(root).mkpath(QStringLiteral("elsewhere/ZRV")) &&
             QFile::link(root + QStringLiteral("/packs/ZRV"), root + QStringLiteral("/EAW/ZRV")) &&
             QDir::setCurrent(root + QStringLiteral("/packs/ZRV"));
        if (pwd.isEmpty())
            qunsetenv("PWD");
        else
            qputenv("PWD", QFile::encodeName(root + u'/' + pwd));
    }
    // Runs before the members are destroyed, so the process has left the scratch folder by the
    // time scratch_ removes it. It also runs when a failed check returns early from the test.
    ~EnteredTree()
    {
        QDir::setCurrent(previous_);
        qputenv("PWD", previousPwd_);
    }
    QString root;
    bool ok = false;

private:
    QTemporaryDir scratch_;
    QString previous_;
    QByteArray previousPwd_;
};

} // namespace

void TestFolderLayout::derivesFolders_data()
{
    QTest::addColumn<QString>("working");
    QTest::addColumn<QChar>("separator");
    QTest::addColumn<QString>("sim");
    QTest::addColumn<QString>("data");
    QTest::addColumn<QString>("sights");

    const QChar bs = u'\\';
    const QChar sl = u'/';
    // SimFolder and SightsFolder end in a separator and DataFolder does not: "D:\Flight\Tool" is
    // cut after its last backslash to give "D:\Flight\", and is itself the data folder.
    QTest::newRow("windows folder") << "D:\\Flight\\Tool" << bs << "D:\\Flight\\"
                                    << "D:\\Flight\\Tool"
                                    << "D:\\Flight\\Tool\\Sights\\";
    // A root already ends in its separator, so DataFolder drops it ("C:"), and adding a separator
    // and "Sights" does not double it.
    QTest::newRow("windows drive root") << "C:\\" << bs << "C:\\"
                                        << "C:"
                                        << "C:\\Sights\\";
    QTest::newRow("only the last separator counts") << "D:\\a\\b\\c" << bs << "D:\\a\\b\\"
                                                    << "D:\\a\\b\\c"
                                                    << "D:\\a\\b\\c\\Sights\\";
    QTest::newRow("spaces and punctuation kept")
        << "C:\\Program Files (x86)\\EAW 1.2\\ZRV, sights!" << bs
        << "C:\\Program Files (x86)\\EAW 1.2\\"
        << "C:\\Program Files (x86)\\EAW 1.2\\ZRV, sights!"
        << "C:\\Program Files (x86)\\EAW 1.2\\ZRV, sights!\\Sights\\";
    // Only the separator passed in divides the path, so the cut comes after "D:\sim/x\" and not at
    // the later slash.
    QTest::newRow("slash is plain text on windows") << "D:\\sim/x\\tool/y" << bs << "D:\\sim/x\\"
                                                    << "D:\\sim/x\\tool/y"
                                                    << "D:\\sim/x\\tool/y\\Sights\\";
    QTest::newRow("posix folder") << "/home/u/sim/tool" << sl << "/home/u/sim/"
                                  << "/home/u/sim/tool"
                                  << "/home/u/sim/tool/Sights/";
    QTest::newRow("posix root") << "/" << sl << "/"
                                << ""
                                << "/Sights/";
    // With nothing to cut, SimFolder becomes the working folder itself with a separator added.
    QTest::newRow("no separator stays beside the catalogue") << "tool" << sl << "tool/"
                                                             << "tool"
                                                             << "tool/Sights/";
}

void TestFolderLayout::derivesFolders()
{
    QFETCH(QString, working);
    QFETCH(QChar, separator);
    const FolderLayout layout = DeriveFolders(working, separator);
    QTEST(layout.SimFolder, "sim");
    QTEST(layout.DataFolder, "data");
    QTEST(layout.SightsFolder, "sights");
}

void TestFolderLayout::buildsFileNames_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("expected");

    const FolderLayout w = DeriveFolders(QStringLiteral("D:\\Flight\\Tool"), u'\\');
    QTest::newRow("countries") << w.countriesList() << "D:\\Flight\\Tool\\countries.txt";
    QTest::newRow("years") << w.yearsList() << "D:\\Flight\\Tool\\years.txt";
    // Country names keep their spaces at both ends, unlike the sight names below.
    QTest::newRow("country used unchanged") << w.countryFile(QStringLiteral(" Armée de l'Air "))
                                            << "D:\\Flight\\Tool\\ Armée de l'Air .txt";
    QTest::newRow("placeholder") << w.placeholderPicture() << "D:\\Flight\\Tool\\Nopic.bmp";
    // Only leading spaces go: "   Revi C12 " becomes "Revi C12 .bmp", with the trailing space
    // still before the dot.
    QTest::newRow("picture, leading spaces dropped")
        << w.sightPicture(QStringLiteral("   Revi C12 "))
        << "D:\\Flight\\Tool\\Sights\\Revi C12 .bmp";
    QTest::newRow("sight file, case kept")
        << w.sightFile(QStringLiteral(" GM2")) << "D:\\Flight\\Tool\\Sights\\GM2.spt";
    QTest::newRow("tabs are not spaces")
        << w.sightFile(QStringLiteral("\tGM2")) << "D:\\Flight\\Tool\\Sights\\\tGM2.spt";
    QTest::newRow("target") << w.gunsightTarget() << "D:\\Flight\\gunsight.spt";

    // At a drive root SimFolder is "C:\" and DataFolder "C:", so the target and the lists end up
    // in the same folder.
    const FolderLayout root = DeriveFolders(QStringLiteral("C:\\"), u'\\');
    QTest::newRow("drive root target") << root.gunsightTarget() << "C:\\gunsight.spt";
    QTest::newRow("drive root list") << root.countriesList() << "C:\\countries.txt";

    const FolderLayout p = DeriveFolders(QStringLiteral("/home/u/sim/tool"), u'/');
    QTest::newRow("posix target") << p.gunsightTarget() << "/home/u/sim/gunsight.spt";
    QTest::newRow("posix sight") << p.sightPicture(QStringLiteral(" Spit"))
                                 << "/home/u/sim/tool/Sights/Spit.bmp";
}

// The paths were already built while the rows were made; only the comparison is left.
void TestFolderLayout::buildsFileNames()
{
    QFETCH(QString, path);
    QTEST(path, "expected");
}

// The working folder is the path the shell entered it by ($PWD), links and all, only when that
// path leads to the very folder the program runs in.
void TestFolderLayout::workingFolderAsEntered_data()
{
    QTest::addColumn<QString>("pwd"); // below the scratch folder; "" for none
    QTest::addColumn<QString>("expected");

    QTest::newRow("by the link") << "EAW/ZRV"
                                 << "EAW/ZRV";
    QTest::newRow("by its own path") << "packs/ZRV"
                                     << "packs/ZRV";
    // The folder exists but is not the one the process runs in, so the system's own path is
    // expected.
    QTest::newRow("a stale path, left by a program that moved on") << "elsewhere"
                                                                   << "packs/ZRV";
    // This path does lead to the working folder, yet it is not taken because of its "..".
    QTest::newRow("a path with .. in it") << "EAW/../EAW/ZRV"
                                          << "packs/ZRV";
    QTest::newRow("none") << ""
                          << "packs/ZRV";
}

void TestFolderLayout::workingFolderAsEntered()
{
    QFETCH(QString, pwd);
    QFETCH(QString, expected);
    QTemporaryDir scratch;
    // The scratch folder as the system names it, links resolved, so that "packs/ZRV" is exact.
    const QString root = QFileInfo(scratch.path()).canonicalFilePath();
    QVERIFY(QDir(root).mkpath(QStringLiteral("packs/ZRV")) &&
            QDir(root).mkpath(QStringLiteral("EAW")) &&
            QDir(root).mkpath(QStringLiteral("elsewhere")));
    QVERIFY(QFile::link(root + QStringLiteral("/packs/ZRV"), root + QStringLiteral("/EAW/ZRV")));
    const QString previous = QDir::currentPath();
    const QByteArray previousPwd = qgetenv("PWD");
    QVERIFY(QDir::setCurrent(root + QStringLiteral("/packs/ZRV")));
    if (pwd.isEmpty())
        qunsetenv("PWD");
    else
        qputenv("PWD", QFile::encodeName(root + u'/' + pwd));
    const QString folder = WorkingFolder();
    // A failing QCOMPARE returns at once, so the folder and PWD are put back before the result is
    // compared.
    QDir::setCurrent(previous);
    qputenv("PWD", previousPwd);
    QCOMPARE(folder, QDir::toNativeSeparators(root + u'/' + expected));
}

// The program's folders are opened at start: the catalogue folder is the working folder itself,
// and the simulator's folder the one $PWD's path names above it, where $PWD leads to that very
// folder, else the working folder's own parent.
void TestFolderLayout::startFoldersOpenedAsEntered_data()
{
    QTest::addColumn<QString>("pwd"); // below the scratch folder; "" for none
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QString>("sim"); // the folder opened as the simulator's

    // The data folder is the same as in the next row, but its parent differs: "EAW" by the link,
    // "packs" by its own path.
    QTest::newRow("by the link") << "EAW/ZRV"
                                 << "EAW/ZRV"
                                 << "EAW";
    QTest::newRow("by its own path") << "packs/ZRV"
                                     << "packs/ZRV"
                                     << "packs";
    // The last name is also "ZRV", so only the folder's identity can show that the path is stale.
    QTest::newRow("a stale path, left by a program that moved on") << "elsewhere/ZRV"
                                                                   << "packs/ZRV"
                                                                   << "packs";
    QTest::newRow("none") << ""
                          << "packs/ZRV"
                          << "packs";
}

void TestFolderLayout::startFoldersOpenedAsEntered()
{
    QFETCH(QString, pwd);
    QFETCH(QString, shown);
    QFETCH(QString, sim);
    EnteredTree tree(pwd);
    QVERIFY(tree.ok);
    const FolderLayout folders = StartFolders();
    QCOMPARE(folders.DataFolder, QDir::toNativeSeparators(tree.root + u'/' + shown));
    // Whatever PWD says, the process runs in packs/ZRV, so that is the folder expected here in
    // every row.
    QCOMPARE(folderOf(folders.data), folderAt(tree.root + QStringLiteral("/packs/ZRV")));
    QCOMPARE(folderOf(folders.sim), folderAt(tree.root + u'/' + sim));
    QCOMPARE(folders.data->path(), folders.DataFolder);
}

// Once opened, the folders stay those of the start: the link on the path re-pointed and the
// folder it led to renamed change neither.
void TestFolderLayout::startFoldersKeptWhenTheirPathMoves()
{
    EnteredTree tree(QStringLiteral("EAW/ZRV"));
    QVERIFY(tree.ok);
    // Both identities are taken before the changes below, after which the same paths lead
    // elsewhere.
    const auto packs = folderAt(tree.root + QStringLiteral("/packs/ZRV"));
    const auto eaw = folderAt(tree.root + QStringLiteral("/EAW"));
    const FolderLayout folders = StartFolders();
    QVERIFY(QFile::remove(tree.root + QStringLiteral("/EAW/ZRV")));
    QVERIFY(QFile::link(tree.root + QStringLiteral("/elsewhere/ZRV"),
                        tree.root + QStringLiteral("/EAW/ZRV")));
    // "EAW" must be moved away first to free its name for "elsewhere". The old simulator path then
    // leads to a different folder that really exists.
    QVERIFY(QDir(tree.root).rename(QStringLiteral("EAW"), QStringLiteral("EAW.old")));
    QVERIFY(QDir(tree.root).rename(QStringLiteral("elsewhere"), QStringLiteral("EAW")));
    QCOMPARE(folderOf(folders.data), packs);
    QCOMPARE(folderOf(folders.sim), eaw);
    const FolderLayout copy = folders; // as the window keeps it
    QCOMPARE(folderOf(copy.sim), eaw);
}

// No application object is created, so the functions tested here have to work without one.
QTEST_APPLESS_MAIN(TestFolderLayout)
#include "tst_folderlayout.moc"
