#pragma once

#include "FileFailure.h"

#include <QIODevice>
#include <QString>

class QFile;
struct FolderLayout;

// Files are found as Windows finds them, on every system, since catalogues are made there:
//  - "\" and "/" both separate folders inside a name, and "." and ".." are resolved in the
//    name itself, as Windows does, so "Sub\..\Revi" is "Revi";
//  - a name that leads out of its folder, or an absolute one ("/etc/x", "C:\x", "\\server\x"),
//    is refused (BadFileName);
//  - each part of the name is looked for by its exact name first; only when there is none is
//    the folder listed for the one entry whose name differs from it in letter case alone,
//    compared as Windows compares file names (each UTF-16 unit by its simple upper case, so
//    "é" matches "É" but "ß" does not match "SS"). Several such entries and none exact is a
//    failure that names them all;
//  - a file is missing (FileNotFound) only when the system says there is no such file or
//    folder; any other refusal is "cannot be read", for the system's reason;
//  - only a regular file, or a link to one, is found: a FIFO, a device or a socket is refused
//    without ever being opened, and so is a folder.
// So a pick where every name is exact costs one look at the file before it is opened.
struct FoundFile {
    QString path;
    bool exactName = true; // false: some part was found only by ignoring letter case
};

// `name` within `folder`; throws FileFailure for `role`, its path `folder` + "/" + `name`.
FoundFile FindFile(const QString& folder, const QString& name, FileRole role);

// The catalogue's files, found from the folder layout. The Sights folder itself is found the
// same way as the files in it, and a sight's name stays inside it.
FoundFile FindCatalogueFile(const FolderLayout& folders, const QString& name, FileRole role);
FoundFile FindSightFile(const FolderLayout& folders, const QString& sight, const QString& extension,
                        FileRole role);

// Where the installed gunsight goes: the simulator's "gunsight.spt" under the name it already
// has there ("GUNSIGHT.SPT" stays), or "gunsight.spt" when there is none. Throws FileFailure
// when that cannot be told, or when several differ only in letter case.
QString FindGunsightTarget(const FolderLayout& folders);

// Whether Windows takes the two names for the same file name.
bool SameNameIgnoringCase(QStringView a, QStringView b);

// Opens a catalogue file for reading, after making sure it is a regular file: a FIFO would
// block the open. Throws FileFailure, FileNotFound only when there is no such file.
void OpenForReading(QFile& file, FileRole role, QIODevice::OpenMode mode = QIODevice::ReadOnly);
