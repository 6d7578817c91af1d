#include "FileNameCase.h"

bool SameNameIgnoringCase(QStringView a, QStringView b)
{
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i)
        if (a.at(i) != b.at(i) && a.at(i).toUpper() != b.at(i).toUpper())
            return false;
    return true;
}
