#pragma once

#include "FolderLayout.h"

#include "FindingList.h"

#include <QString>

// What was checked, for the summary line.
struct CatalogueCounts {
    qint64 countries = 0;
    qint64 fighters = 0; // the entries of every fighter list, each fighter once per country
    qint64 records = 0;
    qint64 sights = 0; // distinct sight names
};

struct CheckResult {
    FindingList findings;
    CatalogueCounts counts;
};

// Checks the catalogue in a folder the way the window would read it, file by file: every
// file through the same field reader, every name through the same file-name rules, so that
// each error is something a player would meet as a message or a fatal report. The folder is
// taken as it is found: zrv-check tells a folder that is not there, or cannot be read, before
// it checks; here one that is not there holds no countries.txt.
CheckResult CheckCatalogue(const QString& folder, bool strict = false);
// The same for a catalogue folder already opened (OpenFolders), as zrv-check opens it once.
CheckResult CheckCatalogue(FolderLayout folders, bool strict = false);

// The summary line: what was checked and what was found.
QString FormatSummary(const CheckResult& result);

// zrv-check's exit status for what it found: 1 when there is an error, 0 when there is none.
int ExitStatus(const CheckResult& result);
