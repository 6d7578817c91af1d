#pragma once

#include "FileFailure.h"
#include "OpenFolder.h"

#include <QFile>
#include <QString>
#include <QStringList>

// The new file that takes the place of a target, from its creation beside the target to the
// moment it has the target's name and that name is on the disk. One source file for each kind
// of system: what Qt's file classes leave out is done through the file's own open handle and
// the open folder.
//
// On Linux the new file has no name while it is written (O_TMPFILE): a crash or a power cut
// then leaves nothing behind, the system frees it. It gets a name only for the instant before
// the rename over the target. Elsewhere, or on a filesystem without unnamed files, it is
// written under a LeftoverName() from the start. The unnamed file is locked before it has a
// name; a named one is locked as soon as it is made, and made again under another name should a
// tidy-up have taken it in the instant before. The name holds a part nobody can guess, so that
// no other user can take it first. A crash can leave a file of that form; it holds the process's
// id, and a later installation removes it once no running process writes it and nobody holds it
// locked.

// How many fresh names the new file is given before giving up on a folder where each one was
// taken first.
constexpr int NameAttempts = 16;

// Where the new gunsight goes: the folder the rename happens in, opened, and the name there,
// with what stood under that name when it was looked at.
struct TargetPlace {
    OpenFolder folder;
    QString name;
    QString shown;              // the path for messages
    FolderEntry existing;       // a RegularFile (with its identity), or Missing
    bool leftoversHere = false; // the simulator's own folder, the one place leftovers are tidied
};

// A name for the new file beside `target` for the process `pid`: "gunsight.spt.zrv-1234-" and
// sixteen random hexadecimal digits.
QString LeftoverName(const QString& target, qint64 pid);

// The names in `folder` of LeftoverName's form for `target` (also without the random suffix, as
// older versions made them) whose process no longer runs; this process counts as ended, as it
// writes no new file meanwhile.
QStringList LeftoversOfEndedProcesses(const OpenFolder& folder, const QString& target);

// Whether a process of that id runs, as far as this process can tell.
bool ProcessRuns(qint64 pid);

// Removes the files of LeftoverName's form that a crashed installation left beside the target:
// only regular files of that form (no links) whose process no longer runs and which no process
// holds locked. Anything else is left as it is.
void RemoveLeftovers(const TargetPlace& place);

// Whether this process may write the entry `name` of `folder` ("." for the folder itself), as
// far as its permissions tell. A filesystem mounted read-only is no matter of permissions: it
// counts as writable here, and the write itself then fails with the system's reason.
bool MayWrite(const OpenFolder& folder, const QString& name);

// Whether the file looked at bears Windows' read-only attribute where the filesystem shows
// Windows' attributes (an NTFS partition through ntfs-3g): Windows refuses to write it, and so
// does every build. On Windows itself MayWrite tells.
bool WindowsReadOnly(const TargetPlace& place);

// What the system's last error comes to where it has advice of its own: no room on the disk
// (DiskFull), a file past the size this process may write (Overflow), a filesystem mounted
// read-only (DeviceUnavailable); else `otherwise`.
FailureCode KindOfLastSystemError(FailureCode otherwise);

// Forgets the system's last error, so that a failure that sets none (a short count) is not
// taken for an earlier one.
void ClearLastSystemError();

// The system's own words for the error of the call that failed last in this thread: errno's on
// POSIX, GetLastError()'s on Windows.
QString LastSystemError();

// What putting the new file in the target's place came to.
struct Replacement {
    QString failure;   // the target was not replaced, for this reason; "" when it was
    QString notSynced; // replaced, but the new name is not known to be on the disk, for this
                       // reason; "" when it is
};

// The new file, from its creation beside the target until it has taken the target's place. It
// removes itself when it goes without having taken it, whatever ends the copy, an exception
// included: a crash aside, no file is left behind.
class WrittenFile
{
public:
    // `sight` is the path of the file copied into it, for the failures of reading that.
    WrittenFile(const TargetPlace& place, QString sight) : place_(place), sight_(std::move(sight))
    {
    }
    ~WrittenFile();
    WrittenFile(const WrittenFile&) = delete;
    WrittenFile& operator=(const WrittenFile&) = delete;

    // Creates the new file in the target's folder, for reading and writing, unbuffered, and
    // locked (see above). Returns the system's reason when it cannot be made, else "".
    QString create();
    // The file, for writing into it.
    QFile& file() { return file_; }

    // Ends the copy with a failure, for `what` with the system's `reason` where it gave one:
    // the new file goes as this object does, the target stays as it was. `role` says whose
    // failure it is, the sight's or the new gunsight's.
    [[noreturn]] void fail(FileRole role, const QString& what, const QString& reason,
                           FailureCode code = FailureCode::DeviceIOError) const;

    // Gives the new file the permission bits of the file it replaces (never its set-user-ID,
    // set-group-ID or sticky bits), set on the open file, and the old one's owner where this
    // process may change owners (root) and its group where this process may (root, or a user of
    // that group); a new target gets the folder's owner and group where this process may (root)
    // and the permissions a file this user makes there gets (0666 less the umask). Where the
    // filesystem shows Windows' attributes (ntfs-3g), it also gets the old one's hidden, system
    // and archive attributes. Returns the system's reason when that fails where the filesystem
    // keeps owners and modes, else "".
    QString keepOwnerAndMode();

    // Forces what was written to the disk; returns the system's reason when that fails, else
    // "".
    QString syncToDisk();

    // Drops the file's pages from the system's cache, so that reading it back reads the disk,
    // where the system allows that: Linux drops them for a file on a disk once they are
    // written (not on tmpfs, whose pages are the file). Neither sees into the drive's own
    // cache. Windows keeps its cache.
    void dropCachedPages();

    // Opens `reader` on the new file's handle, for reading its bytes back from the start; the
    // handle stays the new file's.
    bool openReadBack(QFile& reader);

    // Closes the new file and puts it in the target's place, then makes the new name durable as
    // far as the system allows. On POSIX it replaces only the file that was looked at: the two
    // are exchanged in one step where the filesystem can, and a file that another put in its
    // place meanwhile is put back; where there was none, no file that appeared meanwhile is
    // replaced; after a plain rename the name must lead to the new file. The folder is synced
    // after. On Windows, which documents no call that makes a rename durable, the file is
    // flushed once more under its new name, through a handle of its own. When the target is
    // not replaced, the new file is removed, and never a file another put under its name.
    // Afterwards nothing is left for this object to remove.
    Replacement replaceTarget();

private:
    // Closes the new file and removes it, while its name still leads to it.
    void discard();

    const TargetPlace& place_;
    QString sight_;
    QFile file_;
    QString name_;      // its name in the target's folder while it has one, else ""
    bool done_ = false; // it took the target's place, or was discarded
};
