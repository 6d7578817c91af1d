#include "Finding.h"

#include "FileFailure.h"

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
    QString place = EscapedName(finding.file);
    if (finding.line > 0) {
        place += u':' + QString::number(finding.line);
        if (finding.column > 0)
            place += u':' + QString::number(finding.column);
    }
    // The names a text quotes are escaped already (Quoted); anything else in it that a terminal
    // would act on is escaped too. Printed as they are, a name's line ends would break the
    // finding over lines that editors and logs read as findings of their own, and its escape
    // sequences would drive the author's terminal.
    return place + QStringLiteral(": ") + SeverityName(finding.severity) + QStringLiteral(": ") +
           EscapedControls(finding.text);
}
