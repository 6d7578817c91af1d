#pragma once

#include <QString>
#include <QStringList>

class QFile;
class QFileDevice;

// The new file that takes the place of a target, from its creation beside the target to the
// moment it has the target's name and that name is on the disk. One source file for each kind
// of system: what Qt's file classes leave out is done through the file's own open handle.
//
// On Linux the new file has no name while it is written (O_TMPFILE): a crash or a power cut
// then leaves nothing behind, the system frees it. It gets a name only for the instant before
// the rename over the target. Elsewhere, or on a filesystem without unnamed files, it is
// written under LeftoverName() from the start. A crash can leave a file of that name; it holds
// the process's id, and the next installation removes it once no running process writes it.

// The name of the new file beside `target` for the process `pid`: "gunsight.spt.zrv-1234".
QString LeftoverName(const QString& target, qint64 pid);

// The paths of the regular files (no links) of LeftoverName's form beside `target` whose
// process no longer runs; this process counts as ended, as it writes no new file meanwhile.
QStringList LeftoversOfEndedProcesses(const QString& target);

// Whether a process of that id runs, as far as this process can tell.
bool ProcessRuns(qint64 pid);

// Removes the files of LeftoverName's form that a crashed installation left beside `target`:
// only regular files of that form whose process no longer runs (and, where the system has
// file locks, which no process holds locked). Anything else is left as it is.
void RemoveLeftovers(const QString& target);

// Creates the new file in the target's folder and opens `file` on it, for reading and writing,
// unbuffered. `name` is set to the file's path while it has one, else to "". Returns the
// system's reason when it cannot be made, else "".
QString CreateBeside(QFile& file, const QString& target, QString& name);

// Gives the new file the target's permissions and, where this process may (root), its owner
// and group; a new target gets the folder's owner and group where this process may. Returns the
// system's reason when that fails where the filesystem keeps owners and modes, else "".
QString KeepOwnerAndMode(QFileDevice& written, const QString& target);

// Forces what was written to the disk; returns the system's reason when that fails, else "".
QString SyncToDisk(QFileDevice& written);

// Drops the file's pages from the system's cache, so that reading it back reads the disk, where
// the system allows that: Linux drops them for a file on a disk once they are written (not on
// tmpfs, whose pages are the file). Neither sees into the drive's own cache. Windows keeps its
// cache.
void DropCachedPages(QFileDevice& written);

// Opens `reader` on the handle of `written`, for reading its bytes back from the start; the
// handle stays `written`'s. Fails when the handle was not opened for reading too.
bool OpenReadBack(QFile& reader, QFileDevice& written);

// What putting the new file in the target's place came to.
struct Replacement {
    QString failure;   // the target was not replaced, for this reason; "" when it was
    QString notSynced; // replaced, but the new name is not known to be on the disk, for this
                       // reason; "" when it is
};

// Closes the new file and renames it over the target, then makes the new name durable as far as
// the system allows: on POSIX the folder is synced after the rename; on Windows, which documents
// no call that makes a rename durable, the file is flushed once more under its new name, through
// a handle of its own. When the target is not replaced, the new file is removed.
Replacement ReplaceTarget(QFile& written, const QString& name, const QString& target);

// Closes the new file and removes it: the target stays as it was.
void Discard(QFile& written, const QString& name);
