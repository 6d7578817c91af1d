#include "FileNameCase.h"

#include <QTest>

// Which names Windows takes for one file name: the pairs where its upper-case table differs
// from Qt's upper case (and from Unicode's case folding), and a pair of each rule it keeps.
// windows_file-name-case holds the whole table to Windows' own under Wine; this table runs
// wherever the unit tests do.
class TestFileNameCase : public QObject
{
    Q_OBJECT
private slots:
    void sameName_data();
    void sameName();
};

namespace
{
QString unit(char16_t c)
{
    return QString(QChar(c));
}
} // namespace

void TestFileNameCase::sameName_data()
{
    QTest::addColumn<QString>("a");
    QTest::addColumn<QString>("b");
    QTest::addColumn<bool>("same");
    const auto row = [](QStringView a, QStringView b, bool same) {
        QTest::addRow("%s %s %s", qPrintable(a.toString()),
                      same ? "=" : "!=", qPrintable(b.toString()))
            << a.toString() << b.toString() << same;
    };

    row(u"GM2.spt", u"gm2.SPT", true);
    row(u"GM2.spt", u"GM2.spt ", false);
    row(u"\u00e9", u"\u00c9", true); // é É
    row(u"Arm\u00e9e de l'Air.txt", u"ARM\u00c9E DE L'AIR.TXT", true);
    // A letter never becomes two, and the capital sharp s is a letter of its own.
    row(u"\u00df", u"SS", false);                       // ß
    row(u"Stra\u00dfe", u"STRASSE", false);             // Straße
    row(u"\u00df", u"\u1e9e", false);                   // ß ẞ
    row(u"i", u"I", true);                              // the ASCII pair
    row(u"\u0131", u"I", false);                        // ı
    row(u"\u0131", u"i", false);                        // ı
    row(u"\u0130", u"i", false);                        // İ
    row(u"K\u0131l\u0131\u00e7", u"KILI\u00c7", false); // Kılıç
    row(u"\u017f", u"S", false);                        // ſ
    row(u"\u017f", u"s", false);                        // ſ
    row(u"\u00b5", u"\u03bc", false);                   // µ μ
    row(u"\u00b5", u"\u039c", false);                   // µ Μ
    row(u"\u03bc", u"\u039c", true);                    // μ Μ
    row(u"\u03c2", u"\u03c3", false);                   // ς σ
    row(u"\u03c2", u"\u03a3", false);                   // ς Σ
    row(u"\u03c3", u"\u03a3", true);                    // σ Σ
    // Case folding joins these, Windows does not: the Kelvin and Ångström signs, the ohm.
    row(u"\u212a", u"k", false);
    row(u"\u212b", u"\u00e5", false);
    row(u"\u2126", u"\u03c9", false);

    // The title-case digraphs stay apart from both their capital and their small letter,
    // which Windows joins.
    for (const char16_t capital : {0x01c4, 0x01c7, 0x01ca, 0x01f1}) {
        const char16_t title = capital + 1, small = capital + 2;
        row(unit(title), unit(capital), false);
        row(unit(title), unit(small), false);
        row(unit(small), unit(capital), true);
    }
    // Letters that are one of several lower cases of their capital, with the capital and its
    // own lower case: ϐ ϑ ϕ ϖ ϰ ϱ ϵ, U+1C80-1C88, ẛ, and the iota forms U+0345 and U+1FBE.
    const std::pair<char16_t, char16_t> variants[] = {
        {0x03d0, 0x0392}, {0x03d1, 0x0398}, {0x03d5, 0x03a6}, {0x03d6, 0x03a0}, {0x03f0, 0x039a},
        {0x03f1, 0x03a1}, {0x03f5, 0x0395}, {0x1c80, 0x0412}, {0x1c81, 0x0414}, {0x1c82, 0x041e},
        {0x1c83, 0x0421}, {0x1c84, 0x0422}, {0x1c85, 0x0422}, {0x1c86, 0x042a}, {0x1c87, 0x0462},
        {0x1c88, 0xa64a}, {0x1e9b, 0x1e60}, {0x0345, 0x0399}, {0x1fbe, 0x0399},
    };
    for (const auto& [variant, capital] : variants) {
        row(unit(variant), unit(capital), false);
        row(unit(variant), QString(unit(capital)).toLower(), false);
    }
    // The Greek small letters with a iota subscript and their capitals with it, joined.
    for (char16_t base : {0x1f80, 0x1f90, 0x1fa0})
        for (char16_t c = base; c < base + 8; ++c)
            row(unit(c), unit(c + 8), true);
    for (const char16_t c : {0x1fb3, 0x1fc3, 0x1ff3})
        row(unit(c), unit(c + 9), true); // ᾳ ᾼ, ῃ ῌ, ῳ ῼ
    row(u"\u1fb3\u03b4\u03b7\u03c2", u"\u1fbc\u0394\u0397\u03c2", true); // ᾳδης ᾼΔΗς
    // The capital with the subscript is no spelling of the capital and a iota.
    row(u"\u1fbc", u"\u0391\u0399", false);
    // Each unit of a surrogate pair is its own upper case: Deseret 𐐨 and 𐐀 stay apart.
    row(u"\U00010428", u"\U00010400", false);
}

void TestFileNameCase::sameName()
{
    QFETCH(QString, a);
    QFETCH(QString, b);
    QFETCH(bool, same);
    QCOMPARE(SameNameIgnoringCase(a, b), same);
    QCOMPARE(SameNameIgnoringCase(b, a), same);
}

QTEST_APPLESS_MAIN(TestFileNameCase)
#include "tst_filenamecase.moc"
