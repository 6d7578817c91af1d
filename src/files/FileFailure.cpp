#include "FileFailure.h"

#include <QFileDevice>

FileFailure::FileFailure(FailureCode code, FileRole role, QString path, QString reason)
    : code_(code), role_(role), path_(std::move(path)), reason_(std::move(reason)),
      what_(QStringLiteral("%1: %2 (code %3)")
                .arg(path_, reason_, QString::number(static_cast<int>(code_)))
                .toLocal8Bit())
{
}

QString Quoted(const QString& text)
{
    return u'"' + text + u'"';
}
