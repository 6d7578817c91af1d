#pragma once

#include "FileFailure.h"
#include "OpenFolder.h"

#include <QDir>
#include <QString>
#include <QStringList>

#include <memory>

class FolderListings;

// More links than this on one walk is a loop.
inline constexpr int MostLinks = 40;

// `name` below the folder `folder`: the one way a folder's path and a name in it are joined.
// The folder's own separator ("\" or "/") is kept where it ends in one; else the system's.
QString InFolder(const QString& folder, const QString& name, QChar separator = QDir::separator());

// Where a walk may lead.
enum class WalkBounds {
    // The catalogue: the walk stays inside the folder it starts in. A link is followed, whoever
    // made it, while it stays inside; one that leads out is refused whoever made it, root
    // included, as a name with ".." is (unpacking a pack makes its links the player's own).
    Catalogue,
    // A link of the player's, such as one at the gunsight file: followed wherever it leads, but
    // each link on the way is followed, and each folder on the way entered, only where nobody
    // but the player or root could have put it there (OpenFolder::onlyPlayerCouldPut).
    PlayersLinks,
};

// What the last entry of a walk is wanted for.
enum class WalkEnd {
    OpenFile, // opened for reading; only a regular file is kept
    LookOnly, // looked at: the caller decides what to do with what stands there
};

// Where a walk ended.
struct WalkResult {
    std::shared_ptr<const OpenFolder> folder; // the folder the last entry stands in
    QString name;                             // the entry's name there
    FolderEntry entry;                        // what stands there, as it was looked at
    std::shared_ptr<OpenedFile> file;         // WalkEnd::OpenFile: the regular file, open
    bool throughLink = false;                 // a link was followed on the way
    QString path; // the path shown: the start folder and the names given, as found
    // Each name given, under the name it was found by (a link by its own name, not by what it
    // leads to).
    QStringList parts;
    bool exactName = true; // false: some part differs in letter case from the name given
};

// The one walk by which a name becomes a file: `parts` are walked down from `start` one entry
// at a time, each through the folder opened before it, never by a whole path, so that nothing
// renamed or linked in meanwhile leads elsewhere. Each part is looked for by its exact name
// first, and only when there is none in another letter case (EntryInOtherCase). A link is
// followed by its text, part by part the same way, within `bounds`; more than MostLinks links
// is a loop. In the catalogue, a file of several names (hard links) is refused unless it is the
// player's own (never when the player is root): another user could have made it a second name
// of a file only root may read. Throws FileFailure for `role`, shown as `shown`: FileNotFound
// when nothing is there, UntrustedLink for a link or file someone else could have put there or
// one that leads out of the catalogue.
WalkResult Walk(std::shared_ptr<const OpenFolder> start, const QStringList& parts,
                WalkBounds bounds, WalkEnd end, FileRole role, const QString& shown,
                FolderListings* listings = nullptr);

// The entry of `folder` that `part` names once letter case is ignored (SameNameIgnoringCase);
// "" when there is none. Several such entries are a failure that names them all.
QString EntryInOtherCase(const OpenFolder& folder, const QString& part, FileRole role,
                         const QString& shown, FolderListings* listings);
// The failure of `part`, which is not there while several entries `found` differ from it only
// in letter case: every lookup, in a folder or in an archive, words it so.
FileFailure CaseTwinsFailure(const QString& part, QStringList found, FileRole role,
                             const QString& shown);
