#include "BrokenCatalogues.h"

#include <QDir>
#include <QFileInfo>

namespace
{
// A 10 MB line: one record after another, never a line end until the last.
QByteArray tenMegabyteLine()
{
    QByteArray line;
    const QByteArray record = "Spitfire,1939,GM2,";
    line.reserve(10 * 1024 * 1024 + 64);
    while (line.size() < 10 * 1024 * 1024)
        line += record;
    return line + "Spitfire,1940,GM2\r\n";
}

QByteArray everyByte()
{
    QByteArray bytes;
    for (int i = 0; i < 256; ++i)
        bytes.append(char(i));
    return bytes;
}
} // namespace

namespace Broken
{

QList<Catalogue> Catalogues()
{
    const QByteArray null;
    const QStringList spitfire1940 = {"RAF", "Spitfire", "1940", "install"};
    const QString corrupted = QStringLiteral("Country file may be corrupted!");
    const QString unreadable = QStringLiteral("the file cannot be read (");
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
        {"country name leading out of the folder", Files{{"countries.txt", "../Elsewhere\r\n"}},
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
    };
}

bool Apply(const TestCatalogue& catalogue, const Files& files)
{
    for (auto file = files.cbegin(); file != files.cend(); ++file) {
        const QString path = catalogue.dataFolder() + u'/' + file.key();
        if (file.key().endsWith(u'/')) {
            const QString inPlace = path.chopped(1);
            if ((QFileInfo::exists(inPlace) && !QFile::remove(inPlace)) || !QDir().mkpath(inPlace))
                return false;
        } else if (!file.value().isNull())
            catalogue.write(file.key(), file.value());
        else if (!(QFileInfo(path).isDir() ? QDir(path).removeRecursively() : QFile::remove(path)))
            return false;
    }
    return true;
}

} // namespace Broken
