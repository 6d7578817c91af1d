#pragma once

#include <QFile>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

// A file opened for reading, known to be a regular file: it was looked at before it was
// opened, through a descriptor that reads nothing, and opened only then, through that very look,
// so nothing swapped in by name since can be read through it. Made only by the code that made
// that look (OpenedFileMaker, in each system's source), so that the type keeps the promise.
// Closed when the last copy goes.
class OpenedFile
{
public:
    ~OpenedFile();
    OpenedFile(const OpenedFile&) = delete;
    OpenedFile& operator=(const OpenedFile&) = delete;

    // Opens `file` on a descriptor of its own, reading from the start, which `file` then owns
    // and closes; false with the reason when the system gives none or `file` takes none.
    bool openInto(QFile& file, QIODevice::OpenMode mode, QString& reason) const;

private:
    explicit OpenedFile(int descriptor) : descriptor_(descriptor) {}
    friend class OpenedFileMaker;

    int descriptor_;
};

// What the file of a folder entry was when it was looked at: its identity, so that a later
// step can tell that it still is the same file, and what a file put in its place keeps of it.
struct FileIdentity {
    quint64 device = 0;
    quint64 inode = 0;
    uint owner = 0;
    uint group = 0;
    uint permissions = 0;  // the permission bits only: never set-user-ID, set-group-ID or sticky
    quint64 names = 1;     // how many names (hard links) the file has
    bool sticky = false;   // a folder whose entries only their owners (and the folder's) may move
    bool readOnly = false; // Windows' read-only attribute; POSIX tells it by the permission bits
    bool known = false;    // false where the system tells no identity (Windows)
};

// What one entry of a folder is, looked at without following a link.
struct FolderEntry {
    enum Kind {
        Missing, // no such entry
        RegularFile,
        Folder,
        Link,    // a symbolic link: `linkTarget` and `identity` (its owner) tell more
        Other,   // a FIFO, a device, a socket: `reason` says which
        Refused, // the system would not say, for `reason`
    };
    FolderEntry() = default;
    FolderEntry(Kind kind, QString reason = {}) : kind(kind), reason(std::move(reason)) {}

    Kind kind = Missing;
    QString reason;
    QString linkTarget;    // the link's text, as the system keeps it
    FileIdentity identity; // what was looked at, of any kind that was looked at
};

// An open folder, through which its entries are looked at, opened and replaced: on POSIX a
// descriptor, so that every step works on the folder that was opened, whatever is renamed or
// linked in its place meanwhile; on Windows, whose folders are not opened this way, its path.
// Nothing here follows a link unasked: only atPath and followed, which are given a path to
// follow, do (on Windows a link is any reparse point, a junction among them, and is never
// entered or opened by look, folder or file either). One source file for each kind of system.
class OpenFolder
{
public:
    OpenFolder();
    ~OpenFolder();
    OpenFolder(OpenFolder&&) noexcept;
    OpenFolder& operator=(OpenFolder&&) noexcept;

    // The folder at `path`, the links on the way followed: a path the player gave by starting
    // the program there. `entry` says what stood there when it could not be opened, else it is
    // the folder, with its identity.
    static OpenFolder atPath(const QString& path, FolderEntry& entry);
    // The working folder itself, whatever path leads to it now; `path` is how it is shown.
    static OpenFolder working(const QString& path, FolderEntry& entry);
    // The same folder once more, opened apart (a descriptor of its own), shown as `path`.
    OpenFolder again(const QString& path) const;

    bool isOpen() const;
    // For messages and for Windows' own calls: the path the folder was opened by, and below.
    const QString& path() const { return path_; }

    FolderEntry look(const QString& name) const;
    // The entry `name` as a folder: an entry that is a link or no folder is not opened, and
    // `entry` says what it is.
    OpenFolder folder(const QString& name, FolderEntry& entry) const;
    // The folder `path` leads to from this one (or from the top, when it is absolute), the
    // links on the way followed: a path a user's own link gives.
    OpenFolder followed(const QString& path, FolderEntry& entry) const;
    // The folder above this one.
    OpenFolder parent(FolderEntry& entry) const;
    // What this folder was when it was opened: its identity (owner, permissions, sticky bit).
    const FileIdentity& identity() const { return identity_; }
    // Whether the filesystem it lies on keeps an owner for each file. FAT, exFAT and NTFS, the
    // latter through ntfs-3g (FUSE) as through the kernel's ntfs3, do not: each of their files
    // is shown as the mount's, whoever made it.
    bool keepsOwners() const { return keepsOwners_; }
    // Whether nobody but this process's user or root could have put `entry`, looked at in this
    // folder, there: on a filesystem that keeps owners, it is theirs; on one that keeps none,
    // where its owner says nothing, this folder lets no other user write (neither its group
    // nor others may, or it is sticky and the player's or root's).
    bool onlyPlayerCouldPut(const FolderEntry& entry) const;
    // Whether `entry`, looked at in this folder, is the player's own and not root's: its owner
    // is this process's user, who is not root; where the filesystem keeps no owners, nobody
    // else could have put it there.
    bool playersOwn(const FolderEntry& entry) const;
    // The entry `name` opened for reading if it is a regular file, without following a link;
    // else null, and `entry` says what it is. It is looked at first without being opened for
    // reading, so that a FIFO, a device or a socket is never opened (the open of some devices
    // acts by itself), and the regular file is then opened through that look, without waiting.
    std::shared_ptr<OpenedFile> file(const QString& name, FolderEntry& entry) const;
    // The name the entry `name` has in the folder: where the system itself ignores letter case
    // (Windows), it opens "GUNSIGHT.SPT" when asked for "gunsight.spt".
    QString nameOf(const QString& name) const;
    // The names in the folder, "." and ".." left out; nullopt with the system's reason.
    std::optional<QStringList> names(QString& reason) const;
    // The descriptor on POSIX, -1 on Windows: for the installing copy's own calls.
    int descriptor() const;

private:
    // Takes `descriptor` (POSIX) and tells what it is in `entry`, the folder's identity kept.
    static OpenFolder made(QString path, int descriptor, FolderEntry& entry);

    QString path_;
    int descriptor_ = -1;
    FileIdentity identity_;
    bool keepsOwners_ = true;
};

// Whether this process may write the file looked at as `entry`, decided from what was looked at
// (its permissions, owner and group against this process's; Windows: its read-only attribute),
// never by a second look by name.
bool MayWriteEntry(const FolderEntry& entry);

// Opens the file at `path` for reading, following links, as any other file is opened: looked at
// first, and opened only if it is a regular file; null otherwise, and `entry` says what it is.
// For a path given to the program or a test, never one a catalogue names: it keeps none of the
// lookup's rules on links, NULs and "..". FileToRead::givenPath is its one door.
std::shared_ptr<OpenedFile> OpenGivenFile(const QString& path, FolderEntry& entry);

// Whether some file name of this system could hold `c`: on POSIX anything but NUL, on Windows
// no control character and none of < > : " | ? *.
bool FileNamesMayHold(QChar c);

// Whether `name` is a name this system could encode for a file name at all (a lone surrogate
// cannot be).
bool FileNameEncodable(const QString& name);
