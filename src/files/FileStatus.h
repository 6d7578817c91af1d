#pragma once

#include <QString>
#include <QStringList>

#include <optional>

// What the system says of one path, asked without opening it: a FIFO must never be opened to
// find out what it is, since opening one waits for a writer. One source file for each kind of
// system.
struct FileStatus {
    enum Kind {
        Missing,     // no such file or folder, or a file where a folder should be on the way
        RegularFile, // a file, or a link to one
        Folder,
        Other,   // a FIFO, a device, a socket
        Refused, // the system would not say, for `reason` (a folder on the way not searchable)
    };
    Kind kind = Missing;
    QString reason; // for Refused: the system's words; for Other: what it is
};

FileStatus StatusOf(const QString& path);

// The names in a folder, "." and ".." left out; nullopt with the system's reason when the
// folder cannot be listed.
std::optional<QStringList> FolderNames(const QString& folder, QString& reason);

// The name the entry at `path` has in its folder: where the system itself ignores letter case
// (Windows), it opens "GUNSIGHT.SPT" when asked for "gunsight.spt".
QString NameInFolder(const QString& path);
