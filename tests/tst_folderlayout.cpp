/*
 * Checks how a working folder is split into the simulator's, the data and the sights folder, how
 * file names are built on those, and which spelling of the working folder is used. The first two
 * tests are plain string work: the separator is passed in, so Windows paths are checked on any
 * system. Qt Test runs a test function once for each row its _data function adds. The last test
 * uses the disk and changes the process's current folder and PWD, and so writes the earlier values
 * back before it compares.
 */
#include "FolderLayout.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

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
};

void TestFolderLayout::derivesFolders_data()
{
    QTest::addColumn<QString>("working");
    QTest::addColumn<QChar>("separator");
    QTest::addColumn<QString>("sim");
    QTest::addColumn<QString>("data");
    QTest::addColumn<QString>("sights");

    const QChar bs = u'\\';
    const QChar sl = u'/';
    QTest::newRow("windows folder") << "D:\\Flight\\Tool" << bs << "D:\\Flight\\"
                                    << "D:\\Flight\\Tool"
                                    << "D:\\Flight\\Tool\\Sights\\";
    // At a drive root the last separator also ends the path. The simulator folder keeps it ("C:\")
    // while the data folder loses it ("C:"), so adding "\Sights\" does not double it.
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
    // With the backslash as separator the cut falls before "tool/y", not before "y".
    QTest::newRow("slash is plain text on windows") << "D:\\sim/x\\tool/y" << bs << "D:\\sim/x\\"
                                                    << "D:\\sim/x\\tool/y"
                                                    << "D:\\sim/x\\tool/y\\Sights\\";
    QTest::newRow("posix folder") << "/home/u/sim/tool" << sl << "/home/u/sim/"
                                  << "/home/u/sim/tool"
                                  << "/home/u/sim/tool/Sights/";
    // The data folder of the root is the empty string, and the sights path built on it is still
    // absolute.
    QTest::newRow("posix root") << "/" << sl << "/"
                                << ""
                                << "/Sights/";
    // There is nothing to cut at, so the simulator folder is the working folder itself with a
    // separator added, not a parent.
    QTest::newRow("no separator stays beside the catalogue") << "tool" << sl << "tool/"
                                                             << "tool"
                                                             << "tool/Sights/";
}

void TestFolderLayout::derivesFolders()
{
    QFETCH(QString, working);
    QFETCH(QChar, separator);
    const FolderLayout layout = DeriveFolders(working, separator);
    // QTEST compares with the current row's column of the given name, so these strings must match
    // those in addColumn.
    QTEST(layout.SimFolder, "sim");
    QTEST(layout.DataFolder, "data");
    QTEST(layout.SightsFolder, "sights");
}

// The names are built here while the rows are collected; the test function is left with only the
// comparison.
void TestFolderLayout::buildsFileNames_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("expected");

    const FolderLayout w = DeriveFolders(QStringLiteral("D:\\Flight\\Tool"), u'\\');
    QTest::newRow("countries") << w.countriesList() << "D:\\Flight\\Tool\\countries.txt";
    QTest::newRow("years") << w.yearsList() << "D:\\Flight\\Tool\\years.txt";
    // A country name keeps its spaces at both ends, unlike a sight name, which loses the leading
    // ones.
    QTest::newRow("country used unchanged") << w.countryFile(QStringLiteral(" Armée de l'Air "))
                                            << "D:\\Flight\\Tool\\ Armée de l'Air .txt";
    QTest::newRow("placeholder") << w.placeholderPicture() << "D:\\Flight\\Tool\\Nopic.bmp";
    // Only the front is trimmed: "   Revi C12 " becomes "Revi C12 .bmp", with the space before the
    // dot kept.
    QTest::newRow("picture, leading spaces dropped")
        << w.sightPicture(QStringLiteral("   Revi C12 "))
        << "D:\\Flight\\Tool\\Sights\\Revi C12 .bmp";
    QTest::newRow("sight file, case kept")
        << w.sightFile(QStringLiteral(" GM2")) << "D:\\Flight\\Tool\\Sights\\GM2.spt";
    QTest::newRow("tabs are not spaces")
        << w.sightFile(QStringLiteral("\tGM2")) << "D:\\Flight\\Tool\\Sights\\\tGM2.spt";
    QTest::newRow("target") << w.gunsightTarget() << "D:\\Flight\\gunsight.spt";

    const FolderLayout root = DeriveFolders(QStringLiteral("C:\\"), u'\\');
    // The data folder here is "C:" and the simulator folder "C:\", yet both file names come out
    // with a single backslash.
    QTest::newRow("drive root target") << root.gunsightTarget() << "C:\\gunsight.spt";
    QTest::newRow("drive root list") << root.countriesList() << "C:\\countries.txt";

    const FolderLayout p = DeriveFolders(QStringLiteral("/home/u/sim/tool"), u'/');
    QTest::newRow("posix target") << p.gunsightTarget() << "/home/u/sim/gunsight.spt";
    QTest::newRow("posix sight") << p.sightPicture(QStringLiteral(" Spit"))
                                 << "/home/u/sim/tool/Sights/Spit.bmp";
}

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

    // EAW/ZRV is a link to packs/ZRV. Which spelling is kept matters: DeriveFolders cuts at the
    // last separator, so one gives EAW as the simulator's folder and the other packs.
    QTest::newRow("by the link") << "EAW/ZRV"
                                 << "EAW/ZRV";
    QTest::newRow("by its own path") << "packs/ZRV"
                                     << "packs/ZRV";
    QTest::newRow("a stale path, left by a program that moved on") << "elsewhere"
                                                                   << "packs/ZRV";
    // This path does lead to the current folder, but the ".." alone rules it out and the folder's
    // real path is used.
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
    // The folder is entered by its real path, so an answer of EAW/ZRV can have come only from PWD.
    QVERIFY(QDir::setCurrent(root + QStringLiteral("/packs/ZRV")));
    // An empty column means no PWD at all, not one that names the scratch folder.
    if (pwd.isEmpty())
        qunsetenv("PWD");
    else
        qputenv("PWD", QFile::encodeName(root + u'/' + pwd));
    const QString folder = WorkingFolder();
    // Both are put back before the comparison, because a failing QCOMPARE leaves the function at
    // once and the next row would start in a scratch folder that is already deleted.
    QDir::setCurrent(previous);
    qputenv("PWD", previousPwd);
    QCOMPARE(folder, QDir::toNativeSeparators(root + u'/' + expected));
}

// No application object is created; strings, files and the environment do not need one.
QTEST_APPLESS_MAIN(TestFolderLayout)
#include "tst_folderlayout.moc"
