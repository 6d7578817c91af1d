/*
 * Builds the table of damaged, oversized and oddly named catalogues, and turns a row's files into
 * real entries on disk. A row maps paths under the sample's data folder to content: plain bytes, a
 * null array for removal, or a marked value from Fifo, LinkTo, MovedFrom or CopyOf. Apply walks
 * that map and offers each value to applySpecial first, which knows the marker and makes the
 * entry; the rest it writes, removes or makes a folder of itself. The sample has to be in place
 * before Apply runs, since moves and copies take their sources from the data folder.
 */
#include "BrokenCatalogues.h"

#include <QDir>
#include <QFileInfo>

#include <sys/stat.h>

namespace
{
// A 10 MB line: one record after another, never a line end until the last.
QByteArray tenMegabyteLine()
{
    QByteArray line;
    // Ends in a comma, so that the copies run on as fields of one line. The year here is 1939 and
    // just the closing record has 1940, so that the road that picks 1940 finds its sight only if
    // the reader gets to the very end of the line.
    const QByteArray record = "Spitfire,1939,GM2,";
    // The 64 bytes to spare take the last copy's overshoot, at most 17 bytes, so that the loop
    // appends without growing the buffer again.
    line.reserve(10 * 1024 * 1024 + 64);
    // Stops at the first whole record at or past 10485760 bytes: 582543 copies of 18 bytes make
    // 10485774, and no record is cut.
    while (line.size() < 10 * 1024 * 1024)
        line += record;
    // The one line end of the file, which closes the last sight in place of a comma. With these 19
    // bytes the file comes to 10485793.
    return line + "Spitfire,1940,GM2\r\n";
}

// The sample's RAF.txt with another sight for its first record, Hurricane in 1939.
QByteArray hurricane1939(const QByteArray& sight)
{
    return "Hurricane,1939," + sight +
           "\r\nHurricane,1940,GM2\r\nSpitfire,1940,\" MkII\"\r\nSpitfire,1941,NoPreview\r\n"
           "Spitfire,1941,GM2\r\n";
}

// The sample's countries.txt with one more entry.
QByteArray sampleCountriesAnd(const QByteArray& country)
{
    return "RAF\r\nLuftwaffe\r\nMissing\r\nDamaged\r\n" + country + "\r\n";
}

// Blank lines, which the readers skip, to take a file past the size they read.
QByteArray pastTheSizeRead()
{
    // 16 << 20 is 16777216 bytes, 16 MiB to the byte and by itself not over it. The rows put text
    // of their own in front, and that tips the file over: after one record of 19 bytes it has
    // 16777235. That text is well formed, so that the size alone can be the reason for a refusal.
    return QByteArray(16 << 20, '\n');
}

// The 256 byte values in rising order, so that a reader meets NUL, line ends, the quote, the comma
// and bytes that are not valid UTF-8 in one file. It starts with the bytes 0 and 1, so
// applySpecial does not take it for a special entry, whose marker has a z after the NUL.
QByteArray everyByte()
{
    QByteArray bytes;
    // The counter is an int because it must reach 256 to end the loop, which an 8-bit char cannot
    // hold. The cast keeps the low eight bits, so 128 to 255 come out as the bytes 0x80 to 0xFF
    // whether char is signed or not.
    for (int i = 0; i < 256; ++i)
        bytes.append(char(i));
    return bytes;
}
} // namespace

namespace Broken
{

// Builds the rows anew on each call, the contents of 10 and 16 MB included, so a caller does
// better to keep the list than to ask again for each row. A row holds what to change in the
// sample, the road of choices through the window, and what that ends in: messages, a fatal failure
// that names a file, or an installed sight. Where a fatal row has no road, the failure comes from
// Form1::Form_Load, which reads both list files before the first choice.
QList<Catalogue> Catalogues()
{
    // Stands for removal: Apply tests isNull, which holds for a default-constructed array but not
    // for one made from an empty literal. So null takes years.txt away, while an empty literal
    // leaves a file of 0 bytes there.
    const QByteArray null;
    // The steps are the country, the fighter, the year and the press of Load Gunsight. The rows
    // that take this road bring a RAF.txt of their own, since the sample's record for Spitfire in
    // 1940 names MkII, with a space before it, and not the sight they expect.
    const QStringList spitfire1940 = {"RAF", "Spitfire", "1940", "install"};
    // Form1::Combo1_Click shows this text for a country file that fails in any way but not being
    // found, so the words must stay the same in both places. The fighter frame then stays hidden,
    // which is why the roads of these rows stop at the country.
    const QString corrupted = QStringLiteral("Country file may be corrupted!");
    // Breaks off at the open parenthesis, so the rows do not fix the reason that follows it. It
    // keeps a file that is there but cannot be read apart from one that does not exist, which has
    // a text of its own.
    const QString unreadable = QStringLiteral("the file cannot be read (");
    // Hurricane in 1939 is the first record of RAF.txt, the one hurricane1939 changes; in the
    // sample it names GM2. A sight that is refused shows twice along this road: the year step
    // falls back to Nopic.bmp, because Form1::LoadPreview catches the preview's failure, and only
    // the install step is fatal. Rows with such a name therefore expect Nopic.bmp as the preview
    // and the .spt file as the fatal one.
    const QStringList hurricane1939Road = {"RAF", "Hurricane", "1939", "install"};
    return {
        {"no countries.txt", Files{{"countries.txt", null}}, QStringList{}, QStringList{},
         "countries.txt", ""},
        {"no years.txt", Files{{"years.txt", null}}, QStringList{}, QStringList{}, "years.txt", ""},
        {"empty list files", Files{{"countries.txt", ""}, {"years.txt", ""}}, QStringList{},
         QStringList{}, "", ""},
        {"empty country file", Files{{"RAF.txt", ""}}, QStringList{"RAF"}, QStringList{}, "", ""},
        {"country without its file", Files{}, QStringList{"Missing"},
         QStringList{"Country file not found!"}, "", ""},
        {"unterminated quote", Files{{"RAF.txt", "Spitfire,1940,\"GM2\r\nHurricane,1940,GM2\r\n"}},
         QStringList{"RAF"}, QStringList{corrupted}, "", ""},
        {"record cut short", Files{}, QStringList{"Damaged"}, QStringList{corrupted}, "", ""},
        {"binary garbage", Files{{"RAF.txt", everyByte() + everyByte()}}, QStringList{"RAF"},
         QStringList{corrupted}, "", ""},
        {"NUL bytes inside names", Files{{"RAF.txt", QByteArray("Spit\0fire,1940,GM2\r\n", 20)}},
         QStringList{"RAF", QStringLiteral("Spit") + QChar(0) + "fire", "1940", "install"},
         QStringList{}, "", "GM2"},
        {"a 10 MB line", Files{{"RAF.txt", tenMegabyteLine()}}, spitfire1940, QStringList{}, "",
         "GM2"},
        {"a 10 MB name", Files{{"RAF.txt", QByteArray(10 * 1024 * 1024, 'x') + ",1940,GM2\r\n"}},
         QStringList{"RAF", QString(10 * 1024 * 1024, u'x'), "1940", "install"}, QStringList{}, "",
         "GM2"},
        {"trailing blank lines", Files{{"RAF.txt", "Spitfire,1940,GM2\r\n\r\n\r\n"}}, spitfire1940,
         QStringList{}, "", "GM2"},
        // A text file larger than any catalogue's is refused before it is read, whatever it holds.
        {.name = "countries.txt past the size ZRV reads",
         .files = Files{{"countries.txt", sampleCountriesAnd("RAF") + pastTheSizeRead()}},
         .fatal = "countries.txt",
         .problem = "more than the 16 MiB that ZRV reads of a catalogue's text file",
         .checked = QStringList{"error countries.txt", "note countries.txt"}},
        {.name = "years.txt past the size ZRV reads",
         .files = Files{{"years.txt", "1939\r\n1940\r\n1941\r\n" + pastTheSizeRead()}},
         .fatal = "years.txt",
         .problem = "more than the 16 MiB that ZRV reads of a catalogue's text file"},
        {.name = "a country file past the size ZRV reads",
         .files = Files{{"RAF.txt", "Spitfire,1940,GM2\r\n" + pastTheSizeRead()}},
         .road = QStringList{"RAF"},
         .messages = QStringList{corrupted}},
        // The file it would reach is there, and the one it would reach were the ".." dropped,
        // so that only the refusal says "not found".
        {"country name leading out of the folder",
         Files{{"countries.txt", "../Elsewhere\r\n"},
               {"../Elsewhere.txt", "Spitfire,1940,GM2\r\n"},
               {"Elsewhere.txt", "Spitfire,1940,GM2\r\n"}},
         QStringList{"../Elsewhere"}, QStringList{"Country file not found!"}, "", ""},
        {"sight name leading out of the folder",
         Files{{"RAF.txt", "Spitfire,1940,../../escape\r\n"}}, spitfire1940, QStringList{},
         "escape.spt", ""},
        {"no Sights folder", Files{{"Sights", null}},
         QStringList{"RAF", "Hurricane", "1939", "install"}, QStringList{}, "GM2.spt", ""},
        {"preview that is no picture", Files{},
         QStringList{"Luftwaffe", "Bf 109", "1940", "install"}, QStringList{}, "", "Broken"},
        {"no Nopic.bmp when a preview is missing", Files{{"Nopic.bmp", null}},
         QStringList{"RAF", "Spitfire", "1941", "install"}, QStringList{}, "Nopic.bmp", ""},
        {"Nopic.bmp that is no picture", Files{{"Nopic.bmp", "not a picture"}},
         QStringList{"RAF", "Spitfire", "1941"}, QStringList{}, "Nopic.bmp", ""},
        {"sight without its .spt", Files{{"Sights/GM2.spt", null}},
         QStringList{"RAF", "Hurricane", "1939", "install"}, QStringList{}, "GM2.spt", ""},
        // Files that are there but cannot be read are not missing.
        {"a folder in place of countries.txt", Files{{"countries.txt/", null}}, QStringList{},
         QStringList{}, "countries.txt", "", unreadable},
        {"a folder in place of years.txt", Files{{"years.txt/", null}}, QStringList{},
         QStringList{}, "years.txt", "", unreadable},
        {"a folder in place of a country file", Files{{"RAF.txt/", null}}, QStringList{"RAF"},
         QStringList{corrupted}, "", ""},
        {"a folder in place of Nopic.bmp when a preview is missing", Files{{"Nopic.bmp/", null}},
         QStringList{"RAF", "Spitfire", "1941", "install"}, QStringList{}, "Nopic.bmp", "",
         unreadable},
        {"a folder in place of a preview", Files{{"Sights/GM2.bmp/", null}},
         QStringList{"RAF", "Hurricane", "1939", "install"}, QStringList{}, "", "GM2"},
        {"a folder in place of a sight's .spt", Files{{"Sights/GM2.spt/", null}},
         QStringList{"RAF", "Hurricane", "1939", "install"}, QStringList{}, "GM2.spt", "",
         unreadable},

        // Files are found as Windows finds them: every name in another letter case, "\" and
        // "/" alike; nothing outside the catalogue's folders, and only regular files.
        {.name = "a sight whose files differ in letter case",
         .files = Files{{"RAF.txt", hurricane1939("gm2")}},
         .road = hurricane1939Road,
         .installed = "GM2",
         .checked = QStringList{"note RAF.txt:1", "note RAF.txt:1"}},
        {.name = "a sight whose files differ in the case of an accented letter",
         .files = Files{{"RAF.txt", hurricane1939("g\u00e9m2")},
                        {"Sights/G\u00c9M2.spt", CopyOf("Sights/GM2.spt")},
                        {"Sights/G\u00c9M2.bmp", CopyOf("Sights/GM2.bmp")}},
         .road = hurricane1939Road,
         .installed = "GM2",
         .checked = QStringList{"note RAF.txt:1", "note RAF.txt:1"}},
        // Windows keeps a dotless "ı" apart from "I", and joins "ᾳ" and "ᾼ".
        {.name = "a sight with a dotless i, its files with a capital I",
         .files = Files{{"RAF.txt", hurricane1939("K\u0131l\u0131\u00e7")},
                        {"Sights/KILI\u00c7.spt", CopyOf("Sights/GM2.spt")},
                        {"Sights/KILI\u00c7.bmp", CopyOf("Sights/GM2.bmp")}},
         .road = hurricane1939Road,
         .fatal = "K\u0131l\u0131\u00e7.spt",
         .problem = "the file does not exist",
         // Files that no record names, then.
         .checked = QStringList{"error RAF.txt:1", "warning RAF.txt:1",
                                "note Sights/KILI\u00c7.bmp", "note Sights/KILI\u00c7.spt"}},
        {.name = "a sight with a Greek iota subscript, its files in capitals",
         .files = Files{{"RAF.txt", hurricane1939("\u1fb3\u03b4\u03b7\u03c2")},
                        {"Sights/\u1fbc\u0394\u0397\u03c2.spt", CopyOf("Sights/GM2.spt")},
                        {"Sights/\u1fbc\u0394\u0397\u03c2.bmp", CopyOf("Sights/GM2.bmp")}},
         .road = hurricane1939Road,
         .installed = "GM2",
         .checked = QStringList{"note RAF.txt:1", "note RAF.txt:1"}},
        {.name = "the Sights folder in another letter case",
         .files = Files{{"SIGHTS", MovedFrom("Sights")}},
         .road = hurricane1939Road,
         .installed = "GM2",
         // A note for each file found there, the preview that is no picture's too.
         .checked = QStringList{"note RAF.txt:1", "note RAF.txt:1", "note RAF.txt:3",
                                "note RAF.txt:3", "note RAF.txt:4", "note Luftwaffe.txt:1",
                                "note Luftwaffe.txt:1", "note Luftwaffe.txt:2"}},
        {.name = "NOPIC.BMP for Nopic.bmp",
         .files = Files{{"NOPIC.BMP", MovedFrom("Nopic.bmp")}},
         .road = QStringList{"RAF", "Spitfire", "1941", "install"},
         .installed = "NoPreview",
         .checked = QStringList{"note Nopic.bmp"}},
        {.name = "a country file in another letter case",
         .files = Files{{"raf.txt", MovedFrom("RAF.txt")}},
         .road = hurricane1939Road,
         .installed = "GM2",
         // Its findings name the file by its own name.
         .checked = QStringList{"note countries.txt:1", "warning raf.txt:4", "warning raf.txt:5"}},
        {.name = "two sight files differing only in letter case, neither exact",
         .files = Files{{"RAF.txt", hurricane1939("Gm2")}, {"Sights/gm2.spt", "another GM2"}},
         .road = hurricane1939Road,
         .fatal = "Gm2.spt",
         .problem = "\"GM2.spt\", \"gm2.spt\" differ from it only in letter case",
         // The error names both files, so neither is one that nothing names.
         .checked = QStringList{"error RAF.txt:1", "note RAF.txt:1"}},
        // The name's own entry, a link to nothing, is the one meant: never one of the names that
        // differ from it in letter case, and the other file is one that nothing names.
        {.name = "a sight file that is a link to nothing beside one in another letter case",
         .files =
             Files{{"Sights/GM2.spt", LinkTo("nowhere.spt")}, {"Sights/gm2.spt", "another GM2"}},
         .road = hurricane1939Road,
         .fatal = "GM2.spt",
         .problem = "\"GM2.spt\" is a link to nothing",
         .checked = QStringList{"error RAF.txt:1", "note Sights/gm2.spt"}},
        {.name = "a country file that is a link to nothing beside one in another letter case",
         .files = Files{{"RAF.txt", LinkTo("nowhere.txt")}, {"raf.txt", "Spitfire,1940,GM2\r\n"}},
         .road = QStringList{"RAF"},
         .messages = QStringList{"Country file not found!"},
         // Its sights are named by no other country.
         .checked = QStringList{"error countries.txt:1", "note raf.txt", "note Sights/GM2.bmp",
                                "note Sights/GM2.spt", "note Sights/MkII.bmp",
                                "note Sights/MkII.spt", "note Sights/NoPreview.spt"}},
        {.name = "two sight files differing only in letter case, one exact",
         .files = Files{{"Sights/gm2.spt", "another GM2"}},
         .road = hurricane1939Road,
         .installed = "GM2",
         .checked = QStringList{"note Sights/gm2.spt"}},
        {.name = "GUNSIGHT.SPT in the simulator's folder",
         .files =
             Files{{"../GUNSIGHT.SPT", "the player's own gunsight"}, {"../gunsight.spt", null}},
         .road = hurricane1939Road,
         .installed = "GM2",
         .target = "GUNSIGHT.SPT",
         .checked = QStringList{}},
        {.name = "a sight in a subfolder named with \\",
         .files = Files{{"RAF.txt", hurricane1939("Sub\\GM2")},
                        {"Sights/Sub/GM2.spt", CopyOf("Sights/GM2.spt")},
                        {"Sights/Sub/GM2.bmp", CopyOf("Sights/GM2.bmp")}},
         .road = hurricane1939Road,
         .installed = "GM2",
         .checked = QStringList{}},
        {.name = "a sight named with ..\\ that stays in Sights",
         .files = Files{{"RAF.txt", hurricane1939("Sub\\..\\GM2")}},
         .road = hurricane1939Road,
         .installed = "GM2",
         .checked = QStringList{}},
        {.name = "a sight named with ../ that leads out",
         .files = Files{{"RAF.txt", hurricane1939("../../secret")},
                        {"../secret.spt", "a file of the simulator's"},
                        {"../secret.bmp", CopyOf("Sights/GM2.bmp")}},
         .road = hurricane1939Road,
         .fatal = "secret.spt",
         .problem = "leads out of its folder",
         .checked = QStringList{"error RAF.txt:1", "warning RAF.txt:1"}},
        {.name = "a sight named with ..\\ that leads out",
         .files = Files{{"RAF.txt", hurricane1939("..\\..\\secret")},
                        {"../secret.spt", "a file of the simulator's"}},
         .road = hurricane1939Road,
         .fatal = "secret.spt",
         .problem = "leads out of its folder",
         .checked = QStringList{"error RAF.txt:1", "warning RAF.txt:1"}},
        {.name = "a sight with an absolute name",
         .files = Files{{"RAF.txt", hurricane1939("/etc/hostname")}},
         .road = hurricane1939Road,
         .fatal = "hostname.spt",
         .problem = "absolute",
         .checked = QStringList{"error RAF.txt:1", "warning RAF.txt:1"}},
        {.name = "a sight with a drive in its name",
         .files = Files{{"RAF.txt", hurricane1939("C:\\GM2")},
                        {"Sights/C:/GM2.spt", CopyOf("Sights/GM2.spt")},
                        {"Sights/C:/GM2.bmp", CopyOf("Sights/GM2.bmp")}},
         .road = hurricane1939Road,
         .fatal = "GM2.spt",
         .problem = "absolute",
         .preview = "Nopic.bmp",
         .checked = QStringList{"warning RAF.txt:1", "error RAF.txt:1", "warning RAF.txt:1"}},
        {.name = "a country with a server in its name",
         .files = Files{{"countries.txt", "RAF\r\nLuftwaffe\r\nMissing\r\nDamaged\r\n"
                                          "\\\\server\\RAF\r\n"},
                        {"server/RAF.txt", CopyOf("RAF.txt")}},
         .road = QStringList{"\\\\server\\RAF"},
         .messages = QStringList{"Country file not found!"},
         .checked = QStringList{"error countries.txt:5"}},
        // Each part of a name by its exact name first, at every part, also below a folder
        // found by letter case.
        {.name = "two country files differing only in letter case, one exact",
         .files = Files{{"raf.txt", "Spitfire,1940,Revi\r\n"}},
         .road = hurricane1939Road,
         .installed = "GM2",
         .checked = QStringList{"note raf.txt"}},
        {.name = "Sights beside SIGHTS, a sight's file in another letter case",
         .files = Files{{"RAF.txt", hurricane1939("gm2")},
                        {"SIGHTS/GM2.spt", "another GM2"},
                        {"SIGHTS/GM2.bmp", CopyOf("Sights/MkII.bmp")}},
         .road = hurricane1939Road,
         .installed = "GM2",
         .preview = "GM2",
         .checked = QStringList{"note RAF.txt:1", "note RAF.txt:1"}},
        {.name = "SIGHTS holding both GM2.spt and gm2.spt",
         .files = Files{{"SIGHTS", MovedFrom("Sights")},
                        {"SIGHTS/gm2.spt", "another GM2"},
                        {"SIGHTS/gm2.bmp", CopyOf("SIGHTS/MkII.bmp")}},
         .road = hurricane1939Road,
         .installed = "GM2",
         .preview = "GM2",
         .checked =
             QStringList{"note RAF.txt:1", "note RAF.txt:1", "note RAF.txt:3", "note RAF.txt:3",
                         "note RAF.txt:4", "note Luftwaffe.txt:1", "note Luftwaffe.txt:1",
                         "note Luftwaffe.txt:2", "note SIGHTS/gm2.bmp", "note SIGHTS/gm2.spt"}},
        {.name = "a subfolder beside one in another letter case",
         .files = Files{{"RAF.txt", hurricane1939("Sub\\gm2")},
                        {"Sights/Sub/GM2.spt", CopyOf("Sights/GM2.spt")},
                        {"Sights/Sub/GM2.bmp", CopyOf("Sights/GM2.bmp")},
                        {"Sights/SUB/GM2.spt", "another GM2"},
                        {"Sights/SUB/GM2.bmp", CopyOf("Sights/MkII.bmp")}},
         .road = hurricane1939Road,
         .installed = "GM2",
         .preview = "GM2",
         .checked = QStringList{"note RAF.txt:1", "note RAF.txt:1"}},
        // Several entries in another letter case and none exact, at every part.
        {.name = "two country files differing only in letter case, neither exact",
         .files = Files{{"RAF.txt", null},
                        {"raf.txt", hurricane1939("GM2")},
                        {"Raf.txt", hurricane1939("GM2")}},
         .road = QStringList{"RAF"},
         .messages = QStringList{corrupted},
         .checked = QStringList{"error countries.txt:1", "note Sights/GM2.bmp",
                                "note Sights/GM2.spt", "note Sights/MkII.bmp",
                                "note Sights/MkII.spt", "note Sights/NoPreview.spt"}},
        {.name = "two Sights folders differing only in letter case, neither exact",
         .files = Files{{"SIGHTS", MovedFrom("Sights")},
                        {"sights/GM2.spt", "another GM2"},
                        {"sights/GM2.bmp", CopyOf("SIGHTS/MkII.bmp")}},
         .road = hurricane1939Road,
         .fatal = "GM2.spt",
         .problem = "\"SIGHTS\", \"sights\" differ from it only in letter case",
         .preview = "Nopic.bmp",
         .checked = QStringList{"error RAF.txt:1", "warning RAF.txt:1", "error RAF.txt:3",
                                "warning RAF.txt:3", "error RAF.txt:4", "error Luftwaffe.txt:1",
                                "warning Luftwaffe.txt:1", "error Luftwaffe.txt:2"}},
        {.name = "two subfolders differing only in letter case, neither exact",
         .files = Files{{"RAF.txt", hurricane1939("Sub\\GM2")},
                        {"Sights/SUB/GM2.spt", CopyOf("Sights/GM2.spt")},
                        {"Sights/SUB/GM2.bmp", CopyOf("Sights/GM2.bmp")},
                        {"Sights/sub/GM2.spt", "another GM2"},
                        {"Sights/sub/GM2.bmp", CopyOf("Sights/GM2.bmp")}},
         .road = hurricane1939Road,
         .fatal = "GM2.spt",
         .problem = "\"SUB\", \"sub\" differ from it only in letter case",
         .preview = "Nopic.bmp",
         .checked = QStringList{"error RAF.txt:1", "warning RAF.txt:1"}},
        {.name = "two placeholders differing only in letter case, neither exact",
         .files = Files{{"NOPIC.BMP", MovedFrom("Nopic.bmp")}, {"nopic.bmp", CopyOf("NOPIC.BMP")}},
         .road = QStringList{"RAF", "Spitfire", "1941", "install"},
         .fatal = "Nopic.bmp",
         .problem = "\"NOPIC.BMP\", \"nopic.bmp\" differ from it only in letter case",
         .checked = QStringList{"error Nopic.bmp"}},
        // "\" and "/" at every part.
        // A part after "/" in another letter case, so that only a lookup that takes "/" apart
        // finds it, on Linux too.
        {.name = "a sight in a subfolder named with /, in another letter case",
         .files = Files{{"RAF.txt", hurricane1939("sub/gm2")},
                        {"Sights/Sub/GM2.spt", CopyOf("Sights/GM2.spt")},
                        {"Sights/Sub/GM2.bmp", CopyOf("Sights/GM2.bmp")}},
         .road = hurricane1939Road,
         .installed = "GM2",
         .preview = "GM2",
         .checked = QStringList{"note RAF.txt:1", "note RAF.txt:1"}},
        {.name = "a sight two subfolders down, named with \\ and /",
         .files = Files{{"RAF.txt", hurricane1939("Sub\\Deeper/GM2")},
                        {"Sights/Sub/Deeper/GM2.spt", CopyOf("Sights/GM2.spt")},
                        {"Sights/Sub/Deeper/GM2.bmp", CopyOf("Sights/GM2.bmp")}},
         .road = hurricane1939Road,
         .installed = "GM2",
         .preview = "GM2",
         .checked = QStringList{}},
        {.name = "a country file in a subfolder named with \\",
         .files = Files{{"countries.txt", sampleCountriesAnd("Air\\RAF")},
                        {"Air/RAF.txt", CopyOf("RAF.txt")}},
         .road = QStringList{"Air\\RAF", "Hurricane", "1939", "install"},
         .installed = "GM2",
         .preview = "GM2",
         .checked = QStringList{"warning Air/RAF.txt:5"}},
        {.name = "a country file two subfolders down, named with / and \\",
         .files = Files{{"countries.txt", sampleCountriesAnd("Air/force\\RAF")},
                        {"Air/Force/RAF.txt", CopyOf("RAF.txt")}},
         .road = QStringList{"Air/force\\RAF", "Hurricane", "1939", "install"},
         .installed = "GM2",
         .preview = "GM2",
         .checked = QStringList{"note countries.txt:5", "warning Air/Force/RAF.txt:5"}},
        // ".." at the start, in the middle and at the end of the folders a name goes through.
        {.name = "a country named with .. in the middle",
         .files = Files{{"countries.txt", sampleCountriesAnd("Air\\..\\Other")},
                        {"Other.txt", CopyOf("RAF.txt")}},
         .road = QStringList{"Air\\..\\Other", "Hurricane", "1939", "install"},
         .installed = "GM2",
         .preview = "GM2",
         .checked = QStringList{"warning Other.txt:5"}},
        {.name = "a country named with .. in the middle that leads out",
         .files = Files{{"countries.txt", sampleCountriesAnd("Air\\..\\..\\Elsewhere")},
                        {"Air/", null},
                        {"../Elsewhere.txt", "Spitfire,1940,GM2\r\n"},
                        {"Elsewhere.txt", "Spitfire,1940,GM2\r\n"}},
         .road = QStringList{"Air\\..\\..\\Elsewhere"},
         .messages = QStringList{"Country file not found!"},
         .checked = QStringList{"error countries.txt:5", "note Elsewhere.txt"}},
        {.name = "a sight named with .. at the end of its folders",
         .files = Files{{"RAF.txt", hurricane1939("Sub\\Deeper\\..\\..\\GM2")}},
         .road = hurricane1939Road,
         .installed = "GM2",
         .preview = "GM2",
         .checked = QStringList{}},
        {.name = "a sight named with .. at the end of its folders that leads out",
         .files = Files{{"RAF.txt", hurricane1939("Sub\\..\\..\\secret")},
                        {"secret.spt", "a file of the catalogue's"},
                        {"secret.bmp", CopyOf("Sights/GM2.bmp")}},
         .road = hurricane1939Road,
         .fatal = "secret.spt",
         .problem = "leads out of its folder",
         .preview = "Nopic.bmp",
         .checked = QStringList{"error RAF.txt:1", "warning RAF.txt:1"}},
        // Every absolute form, for a country, a sight and its preview, with the file there where
        // the name would lead were it taken inside the folder.
        {.name = "a country named /RAF",
         .files = Files{{"countries.txt", sampleCountriesAnd("/RAF")}},
         .road = QStringList{"/RAF"},
         .messages = QStringList{"Country file not found!"},
         .checked = QStringList{"error countries.txt:5"}},
        {.name = "a sight named /GM2",
         .files = Files{{"RAF.txt", hurricane1939("/GM2")}},
         .road = hurricane1939Road,
         .fatal = "GM2.spt",
         .problem = "absolute",
         .preview = "Nopic.bmp",
         .checked = QStringList{"error RAF.txt:1", "warning RAF.txt:1"}},
        {.name = "a country named \\RAF",
         .files = Files{{"countries.txt", sampleCountriesAnd("\\RAF")}},
         .road = QStringList{"\\RAF"},
         .messages = QStringList{"Country file not found!"},
         .checked = QStringList{"error countries.txt:5"}},
        {.name = "a sight named \\GM2",
         .files = Files{{"RAF.txt", hurricane1939("\\GM2")}},
         .road = hurricane1939Road,
         .fatal = "GM2.spt",
         .problem = "absolute",
         .preview = "Nopic.bmp",
         .checked = QStringList{"error RAF.txt:1", "warning RAF.txt:1"}},
        {.name = "a sight named \\\\server\\GM2",
         .files = Files{{"RAF.txt", hurricane1939("\\\\server\\GM2")},
                        {"Sights/server/GM2.spt", CopyOf("Sights/GM2.spt")},
                        {"Sights/server/GM2.bmp", CopyOf("Sights/GM2.bmp")}},
         .road = hurricane1939Road,
         .fatal = "GM2.spt",
         .problem = "absolute",
         .preview = "Nopic.bmp",
         .checked = QStringList{"error RAF.txt:1", "warning RAF.txt:1"}},
        {.name = "a country named C:\\RAF",
         .files = Files{{"countries.txt", sampleCountriesAnd("C:\\RAF")},
                        {"C:/RAF.txt", CopyOf("RAF.txt")}},
         .road = QStringList{"C:\\RAF"},
         .messages = QStringList{"Country file not found!"},
         .checked = QStringList{"warning countries.txt:5", "error countries.txt:5"}},
        {.name = "a country named C:RAF",
         .files = Files{{"countries.txt", sampleCountriesAnd("C:RAF")},
                        {"C:RAF.txt", CopyOf("RAF.txt")}},
         .road = QStringList{"C:RAF"},
         .messages = QStringList{"Country file not found!"},
         .checked = QStringList{"warning countries.txt:5", "error countries.txt:5"}},
        {.name = "a sight named C:GM2",
         .files = Files{{"RAF.txt", hurricane1939("C:GM2")},
                        {"Sights/C:GM2.spt", CopyOf("Sights/GM2.spt")},
                        {"Sights/C:GM2.bmp", CopyOf("Sights/GM2.bmp")}},
         .road = hurricane1939Road,
         .fatal = "GM2.spt",
         .problem = "absolute",
         .preview = "Nopic.bmp",
         .checked = QStringList{"warning RAF.txt:1", "error RAF.txt:1", "warning RAF.txt:1"}},
        {.name = "a FIFO for a sight's .spt",
         .files = Files{{"Sights/GM2.spt", Fifo()}},
         .road = hurricane1939Road,
         .fatal = "GM2.spt",
         .problem = "it is a FIFO, not a regular file",
         .checked = QStringList{"error RAF.txt:1"}},
        {.name = "a FIFO for a preview",
         .files = Files{{"Sights/GM2.bmp", Fifo()}},
         .road = hurricane1939Road,
         .installed = "GM2",
         .checked = QStringList{"warning RAF.txt:1"}},
        {.name = "a FIFO for a country file",
         .files = Files{{"RAF.txt", Fifo()}},
         .road = QStringList{"RAF"},
         .messages = QStringList{corrupted},
         // Its sights are named by no other country.
         .checked = QStringList{"error countries.txt:1", "note Sights/GM2.bmp",
                                "note Sights/GM2.spt", "note Sights/MkII.bmp",
                                "note Sights/MkII.spt", "note Sights/NoPreview.spt"}},
        {.name = "a link to /dev/zero for a sight's .spt",
         .files = Files{{"Sights/GM2.spt", LinkTo("/dev/zero")}},
         .road = hurricane1939Road,
         .fatal = "GM2.spt",
         // Refused before the device is opened: the link leads out of the catalogue.
         .problem = "leads out of the catalogue's folder",
         .checked = QStringList{"error RAF.txt:1"}},
        {.name = "a link to a sight file",
         .files = Files{{"Sights/GM2.spt", LinkTo("Revi.spt")}},
         .road = hurricane1939Road,
         .installed = "Revi",
         .checked = QStringList{}},
        {.name = "an empty sight file",
         .files = Files{{"Sights/GM2.spt", ""}},
         .road = hurricane1939Road,
         .fatal = "GM2.spt",
         .problem = "the sight file is empty",
         .checked = QStringList{"error RAF.txt:1"}},
    };
}

namespace
{
// Marks a content value that is an instruction rather than bytes to write. The length counts the
// NUL and the nine characters after it. Without it the array would end at the NUL and be empty,
// and since any array starts with an empty one, applySpecial would take every content for an
// instruction.
const QByteArray Special("\0zrv-test:", 10);

// Packs a kind and its argument into one content value, so that FIFOs, links, moves and copies can
// sit in the same map as plain files. The word in what must be one that applySpecial compares
// with, and must hold no colon, which ends it there.
QByteArray special(const char* what, const QString& argument = {})
{
    // A link to Revi.spt becomes the marker followed by link:Revi.spt. The colon is written even
    // when the argument is empty, because applySpecial skips one character after the word. It
    // undoes encodeName with decodeName.
    return Special + what + ':' + QFile::encodeName(argument);
}

// Puts the special entry at `path`; false when it is no special content or cannot be made.
std::optional<bool> applySpecial(const QString& dataFolder, const QString& path,
                                 const QByteArray& content)
{
    // The caller needs three answers: no value for ordinary content, which it then handles itself,
    // true for a special entry that was made, and false for one that could not be. Nothing on disk
    // has been touched when no value comes back.
    if (!content.startsWith(Special))
        return std::nullopt;
    // After the marker come the word, a colon and the argument: copy:Sights/GM2.spt. Only the
    // first part of the split is used.
    const QList<QByteArray> parts = content.mid(Special.size()).split(':');
    const QByteArray what = parts.value(0);
    // Cut out by position rather than taken from the split, so that an argument with a colon of
    // its own stays whole. For copy it starts at 10 + 4 + 1 = 15, just past the colon after the
    // word.
    const QString argument = QFile::decodeName(content.mid(Special.size() + what.size() + 1));
    const QFileInfo existing(path);
    // exists follows a link and is false for one that leads nowhere, so isSymLink is asked as
    // well; otherwise such a link would stay in the way. The place must be free because mkfifo,
    // link and copy refuse a path that is taken. QFile::remove takes the link itself, not its
    // target, and fails on a folder, so a special entry can replace a file or a link but not a
    // folder.
    if ((existing.exists() || existing.isSymLink()) && !QFile::remove(path))
        return false;
    // A row may name folders the sample lacks: Sights/Sub/Deeper/GM2.spt gets Sub and Deeper here.
    // mkpath also succeeds when the folder is there already.
    if (!QDir().mkpath(existing.absolutePath()))
        return false;
    // mkfifo returns 0 on success, and the umask still applies to the mode. A plain open of a FIFO
    // for reading waits until there is a writer, so a reader that does not look at the kind of
    // file first would hang here rather than fail.
    if (what == "fifo")
        return ::mkfifo(QFile::encodeName(path).constData(), 0644) == 0;
    // The target goes into the link as given, without the data folder in front, unlike the sources
    // of move and copy. A relative one counts from the link's own folder: Revi.spt, linked from
    // Sights/GM2.spt, is Sights/Revi.spt. It need not exist, which the rows with a link to nothing
    // rely on.
    if (what == "link")
        return QFile::link(argument, path);
    // Takes a folder with all it holds: moving Sights to SIGHTS leaves nothing under the old name,
    // so that a lookup of Sights has only the other letter case to find.
    if (what == "move")
        return QDir().rename(dataFolder + u'/' + argument, path);
    // For single files. The source is read from the data folder as it stands at this moment: once
    // Sights has been moved to SIGHTS, a copy in the same row has to name SIGHTS/MkII.bmp. A file
    // cannot be copied onto itself, since what stood at path was removed above.
    if (what == "copy")
        return QFile::copy(dataFolder + u'/' + argument, path);
    // A word that none of the cases knows is a failure, so that a misspelt kind stops the row
    // instead of leaving the marker in a file.
    return false;
}
} // namespace

// Only describes the FIFO: it is made when Apply reaches the entry, at the path that is the
// entry's key.
QByteArray Fifo()
{
    return special("fifo");
}

// The target is kept as text and not looked up here, so it may be relative, absolute like
// /dev/zero, or lead to nothing.
QByteArray LinkTo(const QString& target)
{
    return special("link", target);
}

// The path counts from the data folder, as the keys do, and not from the folder of the new entry.
// A row that moves RAF.txt to raf.txt needs no second entry to remove RAF.txt.
QByteArray MovedFrom(const QString& path)
{
    return special("move", path);
}

// The source stays, and its path counts from the data folder. A copy has the same bytes as its
// source, so a row that must tell two files apart gives the second one other content, such as a
// copy of MkII.bmp beside GM2.bmp.
QByteArray CopyOf(const QString& path)
{
    return special("copy", path);
}

// Tests the cases in this order: a special value, a key that ends in a slash, a value that is not
// null, and last a null value, which removes what is there. A removal takes a folder with all it
// holds, and a file that is not there is no failure. The first failure returns false and leaves
// the entries before it applied, so the catalogue is then changed only in part.
bool Apply(const TestCatalogue& catalogue, const Files& files)
{
    // The order of the walk matters where one entry builds on another: Sights has to become SIGHTS
    // before SIGHTS/gm2.bmp is copied from SIGHTS/MkII.bmp, or the copy would have no source.
    for (auto file = files.cbegin(); file != files.cend(); ++file) {
        // A key may lead out of the data folder: ../secret.spt lands beside it, in the simulator's
        // folder, where a lookup that followed such a name would find it.
        const QString path = catalogue.dataFolder() + u'/' + file.key();
        // Asks whether there is a value, not whether it is true: a special entry that could not be
        // made holds false and still comes in here, where it ends the run.
        if (const auto made = applySpecial(catalogue.dataFolder(), path, file.value())) {
            if (!*made)
                return false;
        } else if (file.key().endsWith(u'/')) {
            // The slash says that a folder is wanted and is no part of its name: countries.txt/
            // puts a folder called countries.txt in place of the file. The entry's value plays no
            // part here.
            const QString inPlace = path.chopped(1);
            // The file has to go first, as mkpath cannot make a folder where a file stands.
            // QFile::remove fails on a folder, so the key must name a file, as RAF.txt/ does, or
            // nothing yet, as Air/ does.
            if ((QFileInfo::exists(inPlace) && !QFile::remove(inPlace)) || !QDir().mkpath(inPlace))
                return false;
        } else if (!file.value().isNull())
            catalogue.write(file.key(), file.value());
        else if (QFileInfo(path).isDir() ? !QDir(path).removeRecursively()
                                         : QFile::exists(path) && !QFile::remove(path))
            return false;
    }
    return true;
}

} // namespace Broken
