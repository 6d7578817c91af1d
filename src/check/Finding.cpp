#include "Finding.h"

QString SeverityName(Severity severity)
{
    switch (severity) {
    case Severity::Error:
        return QStringLiteral("error");
    case Severity::Warning:
        return QStringLiteral("warning");
    case Severity::Note:
        break;
    }
    return QStringLiteral("note");
}

QString FormatFinding(const Finding& finding)
{
    QString place = finding.file;
    if (finding.line > 0) {
        place += u':' + QString::number(finding.line);
        if (finding.column > 0)
            place += u':' + QString::number(finding.column);
    }
    return place + QStringLiteral(": ") + SeverityName(finding.severity) + QStringLiteral(": ") +
           finding.text;
}
