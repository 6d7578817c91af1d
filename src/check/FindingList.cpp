/*
 * Tallies findings by severity, limits how many of a kind are kept for a file, and merges lists.
 */
#include "FindingList.h"

bool FindingList::count(Kind kind, Severity& severity, const QString& file)
{
    // Raised before counting, so that the tally and the kept finding, which takes the changed
    // value, agree.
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

// The limit is not applied again: `other` has already kept to it, and its counts include what it
// left out.
void FindingList::append(const FindingList& other, const QString& prefix)
{
    for (Finding finding : other.kept_) {
        finding.file.prepend(prefix);
        kept_.append(std::move(finding));
    }
    for (int i = 0; i < 3; ++i)
        counts_[i] += other.counts_[i];
    leftOut_ += other.leftOut_;
}
