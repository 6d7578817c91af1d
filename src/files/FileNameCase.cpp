#include "FileNameCase.h"

namespace
{
// One UTF-16 unit as both the comparison and the key see it.
QChar unitKey(QChar c)
{
    return c.toUpper();
}
} // namespace

bool SameNameIgnoringCase(QStringView a, QStringView b)
{
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i)
        if (a.at(i) != b.at(i) && unitKey(a.at(i)) != unitKey(b.at(i)))
            return false;
    return true;
}

QString NameCaseKey(QStringView name)
{
    QString key(name.size(), Qt::Uninitialized);
    for (qsizetype i = 0; i < name.size(); ++i)
        key[i] = unitKey(name.at(i));
    return key;
}
