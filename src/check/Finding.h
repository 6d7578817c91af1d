#pragma once

#include <QString>

enum class Severity { Error, Warning, Note };

// One thing the checker found, in the form compilers print: FILE:LINE:COLUMN: error: text, or
// FILE:LINE: error: text about a whole line, or FILE: error: text about a whole file.
struct Finding {
    Severity severity;
    QString file;      // relative to the catalogue folder, with "/" between folders
    qint64 line = 0;   // 0: the finding is about the whole file
    qint64 column = 0; // 0: about the whole line; else counted as the field reader counts
    QString text;
};

QString SeverityName(Severity severity);
QString FormatFinding(const Finding& finding);
