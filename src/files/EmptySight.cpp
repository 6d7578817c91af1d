/*
 * Throws a FileFailure for a sight file of size zero and otherwise does nothing.
 */
#include "EmptySight.h"

#include "FileFailure.h"

void RefuseAnEmptySight(const QIODevice& file, const QString& shown)
{
    if (file.size() == 0)
        throw FileFailure(FailureCode::PathFileAccessError, FileRole::Sight, shown,
                          QStringLiteral("the sight file is empty"));
}
