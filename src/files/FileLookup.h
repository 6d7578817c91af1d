#pragma once

#include "FileFailure.h"
#include "FileNameCase.h"
#include "NameResolver.h"
#include "OpenFolder.h"

#include <QFile>
#include <QString>
#include <QStringList>

#include <memory>

struct FolderLayout;
class FolderListings;
class FoundFileMaker;

// Files are found as Windows finds them, on every system, since catalogues are made there (but
// for what Windows alone does: trailing dots and spaces dropped, short 8.3 names, devices):
//  - "\" and "/" both separate folders inside a name, and "." and ".." are resolved in the
//    name itself, as Windows does, so "Sub\..\Revi" is "Revi";
//  - a name that leads out of its folder, an absolute one ("/etc/x", "C:\x", "\\server\x"), or
//    one holding a character no file name can hold (NUL) is refused (BadFileName), never cut
//    short;
//  - each part of the name is looked for by its exact name first; only when there is none is
//    the folder listed for the one entry whose name differs from it in letter case alone,
//    compared by Windows' upper-case table for file names (SameNameIgnoringCase: "é" matches
//    "É", "ı" does not match "I" nor "ß" "SS"). Several such entries and none exact is a
//    failure that names them all; an entry of the exact name that leads nowhere (a link to
//    nothing) is missing, and never one of those entries;
//  - the walk (Walk, in NameResolver.h) goes one entry at a time from the catalogue folder
//    opened at start, each through the folder opened before it. A link is followed while it
//    stays inside the catalogue folder, whoever made it; one that leads out of it is refused
//    (UntrustedLink) whoever made it, root included, as a name with ".." is: unpacking a pack
//    makes its links the player's own, and unzipping one on Windows makes none. A file of
//    several names is read only when it is the player's own, and never as root;
//  - a file is missing (FileNotFound) only when the system says there is no such file or
//    folder; any other refusal is "cannot be read", for the system's reason;
//  - the file is opened without waiting for a writer, and only then looked at, through what was
//    opened: only a regular file is kept. A FIFO, a device, a socket or a folder is refused,
//    whatever was swapped in by name meanwhile.
// So a pick where every name is exact costs one open of each file, and the reader reads
// through the very descriptor that was looked at.
struct FoundFile {
    QString path; // the path shown: the folder and the names as found
    // Each part of the name below the folder looked in, under the name it was found by (a link
    // by its own name, not by what it leads to); with FolderListings given, the name its folder
    // lists, which on a system that ignores letter case itself (Windows) may differ from the
    // name that opened it.
    QStringList parts;
    bool exactName = true; // false: some part of `parts` differs in letter case from the name
    std::shared_ptr<OpenedFile> file; // the regular file, open for reading
    // In an archive (FolderLayout::archive), the entry's bytes instead, read up to its bound.
    std::shared_ptr<const QByteArray> entryBytes;

private:
    // Made only by the lookup, so a found file is one that was a regular file when found.
    FoundFile() = default;
    friend class FoundFileMaker;
};

// The parts of `name` as Windows resolves it, by the rules above: "\\" and "/" separate, "."
// is dropped and ".." takes back the part before; throws BadFileName for `role`, shown as
// `shown`, for a name that is absolute, leads out of its folder or holds what no name can.
QStringList NameParts(const QString& name, FileRole role, const QString& shown);

// The catalogue's files, found from the folder layout's open catalogue folder; each throws
// FileFailure for `role`, also when that folder could not be opened.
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

// Where the installed gunsight goes, looked at once, from the simulator's folder as opened at
// start: "gunsight.spt" under the name it already has there ("GUNSIGHT.SPT" stays), or
// "gunsight.spt" when there is none. A link there is followed, by the one walk, only where
// nobody but the player or root could have put it and each link and folder on its way (see
// WalkBounds::PlayersLinks); the place is then the folder and name it leads to. Throws
// FileFailure when that cannot be told, when several differ only in letter case, or for a link
// that is not followed or leads to nothing.
WalkResult FindGunsightPlace(const FolderLayout& folders);
// The same from the open folder `folder`, for the gunsight file shown as `shown`.
WalkResult FindGunsightPlace(std::shared_ptr<const OpenFolder> folder, const QString& shown);
// The gunsight file that `place` was found for, as a message names it: the simulator's folder
// and the name there (a link by its own name, not by what it leads to).
QString GunsightShown(const FolderLayout& folders, const WalkResult& place);
// The same, found: the path the new gunsight is written under, for a message or a tool.
QString FindGunsightTarget(const FolderLayout& folders);
