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
    QString line = place + QStringLiteral(": ") + SeverityName(finding.severity) +
                   QStringLiteral(": ") + finding.text;
    // A name may hold line ends (a quoted field keeps them); printed as they are, they would
    // break the finding over lines that editors and logs read as findings of their own.
    return line.replace(u'\r', QStringLiteral("\\r")).replace(u'\n', QStringLiteral("\\n"));
}
