#include "FindingList.h"

void FindingList::add(const QString& kind, Severity severity, const QString& file, qint64 line,
                      qint64 column, const QString& text)
{
    if (strict_ && severity == Severity::Warning)
        severity = Severity::Error;
    ++counts_[int(severity)];
    int& sofar = perKindAndFile_[kind + u'\n' + file];
    if (sofar == KeptPerKindAndFile) {
        ++leftOut_;
        return;
    }
    ++sofar;
    kept_.append({severity, file, line, column, text});
}
