#pragma once

#include "FileFailure.h"
#include "FileNameCase.h"

#include <QFile>
#include <QString>

struct FolderLayout;
class FolderListings;
class FoundFileMaker;

// Files are found as Windows finds them, on every system, since catalogues are made there:
//  - "\" and "/" both separate folders inside a name, and "." and ".." are resolved in the
//    name itself, as Windows does, so "Sub\..\Revi" is "Revi";
//  - a name that leads out of its folder, or an absolute one ("/etc/x", "C:\x", "\\server\x"),
//    is refused (BadFileName);
//  - each part of the name is looked for by its exact name first; only when there is none is
//    the folder listed for the one entry whose name differs from it in letter case alone,
//    compared as Windows compares file names (each UTF-16 unit by its simple upper case, so
//    "é" matches "É" but "ß" does not match "SS"). Several such entries and none exact is a
//    failure that names them all; an entry of the exact name that leads nowhere (a link to
//    nothing) is missing, and never one of those entries;
//  - a file is missing (FileNotFound) only when the system says there is no such file or
//    folder; any other refusal is "cannot be read", for the system's reason;
//  - only a regular file, or a link to one, is found: a FIFO, a device or a socket is refused
//    without ever being opened, and so is a folder.
// So a pick where every name is exact costs one look at each file: the look that finds it also
// tells that it is a regular file, and a reader handed the found file opens it without another.
struct FoundFile {
    QString path;
    // Each part of the name below the folder looked in, under the name it was found by; with
    // FolderListings given, the name its folder lists, which on a system that ignores letter
    // case itself (Windows) may differ from the name that opened it.
    QStringList parts;
    bool exactName = true; // false: some part of `parts` differs in letter case from the name

private:
    // Made only by the lookup, so a found file is one that was a regular file when found.
    FoundFile() = default;
    friend class FoundFileMaker;
};

// The catalogue's files, found from the folder layout; each throws FileFailure for `role`.
// The Sights folder itself is found the same way as the files in it, and a sight's name stays
// inside it. `listings`, kept for a run of many lookups, lists each folder once for all of them.
FoundFile FindCatalogueFile(const FolderLayout& folders, const QString& name, FileRole role,
                            FolderListings* listings = nullptr);
FoundFile FindSightFile(const FolderLayout& folders, const QString& sight, const QString& extension,
                        FileRole role, FolderListings* listings = nullptr);
// The name in the catalogue folder of the Sights folder that FindSightFile finds the sights'
// files in ("SIGHTS" serves for "Sights"), or "" when there is none; throws FileFailure when it
// cannot be told.
QString FindSightsFolder(const FolderLayout& folders, FolderListings* listings = nullptr);

// Where the installed gunsight goes: the simulator's "gunsight.spt" under the name it already
// has there ("GUNSIGHT.SPT" stays), or "gunsight.spt" when there is none. Throws FileFailure
// when that cannot be told, or when several differ only in letter case.
QString FindGunsightTarget(const FolderLayout& folders);
