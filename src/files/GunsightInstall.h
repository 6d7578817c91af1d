#pragma once

#include "FileOpening.h"

#include <QByteArrayView>
#include <QString>

#include <functional>

class QIODevice;
struct FolderLayout;

// Writes one piece of the copy and returns the bytes written (a short count is retried with
// the rest), or -1; the copy's only write.
using ChunkWriter = std::function<qint64(QIODevice& target, QByteArrayView chunk)>;

// Copies the sight file over the target, byte for byte. What stands at the target is looked at
// once, by the one walk (FindGunsightPlace), from its folder opened once: a symbolic link there
// is written through only when nobody but this user or root could have put it there, nor any
// link or folder on its way, and it leads to a regular file; any other link, one to nothing or
// to no regular file, a folder or a device is refused, and nothing is written; so is a file that
// Windows' read-only attribute protects, where the filesystem shows it (ntfs-3g). Whether the
// file is write-protected is told from that same look. The sight is copied for exactly as long
// as it was when it was opened: one that grows or shrinks meanwhile fails the copy ("the sight
// file changed while it was copied"). The new content goes to a new
// file in the folder the target lies in (see WrittenFile.h); only when every write has
// succeeded, the file has the old one's permission bits (and, where this process may, its
// owner and group, and where the filesystem shows them, its Windows attributes), is synced to the
// disk and its bytes read back equal the sight file's does it take the target's place, in one step,
// after which the folder is synced so that the new name survives a power cut. So whatever fails, at
// whatever byte, the target holds its old bytes or the new ones, and no other file is left behind.
// Throws FileFailure: its reason is the system's where the system gave one. Returns "" when the new
// target is on the disk, else the system's reason why that is not known: the new target is in
// place, but a power cut may yet bring back the old one.
QString InstallGunsight(const FileToRead& source, const QString& target,
                        const ChunkWriter& write = {});
// The same into the simulator's folder of `folders`, as opened at start: the program's install.
QString InstallGunsight(const FileToRead& source, const FolderLayout& folders,
                        const ChunkWriter& write = {});
