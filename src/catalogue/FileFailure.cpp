/*
 * Composes the what() text from the stored members, since the path and reason parameters are
 * moved-from by then.
 */
#include "FileFailure.h"

FileFailure::FileFailure(FailureCode code, QString path, QString reason)
    : code_(code), path_(std::move(path)), reason_(std::move(reason)),
      what_(QStringLiteral("%1: %2 (code %3)")
                .arg(path_, reason_)
                .arg(static_cast<int>(code_))
                .toLocal8Bit())
{
}
