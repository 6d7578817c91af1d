#include "FileNameCase.h"

#include <QChar>

// Windows' upper case of a unit is Unicode's simple upper case (UnicodeData.txt), kept only
// where the simple lower case of that upper case gives the unit back: a pair of letters that
// map to each other is one letter in two cases, and Windows joins them ("é" and "É"); a
// letter that is only one of several lower cases of its capital stays apart from it, since
// the capital's own lower case is another letter. So these keep their own names:
//  - "ı" (dotless i, whose capital "I" lowers to "i") and "ſ" (long s, "S" lowers to "s");
//  - "µ" (micro sign, "Μ" lowers to Greek "μ"), "ς" (final sigma), and the Greek symbols
//    "ϐ", "ϑ", "ϕ", "ϖ", "ϰ", "ϱ", "ϵ";
//  - the title-case digraphs "ǅ", "ǈ", "ǋ", "ǲ" ("Ǆ" lowers to "ǆ"; "ǆ" and "Ǆ" are joined);
//  - the Cyrillic variant letters U+1C80-1C88, "ẛ" (long s with dot above), and the iota
//    forms U+0345 and U+1FBE, whose capital "Ι" lowers to "ι".
// Qt's QChar::toUpper gives Unicode's simple upper case, except where the full upper case
// (SpecialCasing.txt) is more than one letter: there it gives the unit itself. Of those units
// only the Greek small letters with a iota subscript (in U+1F80-1FA7, and U+1FB3, U+1FC3,
// U+1FF3; "ᾳ" is "ΑΙ" in full) have a simple upper case: the capital with the subscript kept
// ("ᾼ"), which is also their title case, a single letter, so QChar::toTitleCase gives it. The
// others ("ß", "ŉ", the ligatures "ﬀ" to "ﬆ", those capitals themselves) have none, and where
// QChar::toUpper gives the unit itself the title case differs only for those Greek letters and
// for "Ǆ", "Ǉ", "Ǌ", "Ǳ", whose title case ("ǅ") lowers to another letter ("ǆ") and so fails
// the pair rule. So Windows joins "ᾳ" and "ᾼ", which lowers to "ᾳ", where Qt's upper case alone
// would keep them apart.
// The test windows_file-name-case holds this, for all 65,536 units, against the table of the
// Windows the tests have: Wine's.
char16_t FileNameUpperCase(char16_t unit)
{
    if (unit < 0x80) // ASCII, which almost every name is: no need for Qt's tables
        return unit >= u'a' && unit <= u'z' ? char16_t(unit - (u'a' - u'A')) : unit;
    QChar upper = QChar(unit).toUpper();
    if (upper == unit)
        upper = QChar(unit).toTitleCase();
    return upper != unit && upper.toLower() == unit ? upper.unicode() : unit;
}

// Called for every entry of a folder the lookup lists, so it stops at the first unit that
// differs, and asks for upper cases only where two units are not the same already.
bool SameNameIgnoringCase(QStringView a, QStringView b)
{
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        const char16_t x = a.at(i).unicode();
        const char16_t y = b.at(i).unicode();
        if (x != y && FileNameUpperCase(x) != FileNameUpperCase(y))
            return false;
    }
    return true;
}

QString NameCaseKey(QStringView name)
{
    QString key(name.size(), Qt::Uninitialized);
    for (qsizetype i = 0; i < name.size(); ++i)
        key[i] = QChar(FileNameUpperCase(name.at(i).unicode()));
    return key;
}
