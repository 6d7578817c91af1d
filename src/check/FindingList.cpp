/*
 * Counts every finding by severity, then decides whether its text is worth making.
 */
#include "FindingList.h"

bool FindingList::count(Kind kind, Severity& severity, const QString& file)
{
    // Changed through the reference, so the kept finding carries the raised severity too.
    if (strict_ && severity == Severity::Warning)
        severity = Severity::Error;
    ++counts_[int(severity)];
    int& sofar = perKindAndFile_[{kind, file}];
    if (sofar == KeptPerKindAndFile) {
        ++leftOut_;
        return false;
    }
    ++sofar;
    return true;
}
