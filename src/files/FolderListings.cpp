/*
 * Lists a folder on the first request, from the archive's entries, an opened folder or its path,
 * and answers later requests from the stored result. Each listing also groups its names by case
 * key, so a lookup that ignores case costs one hash lookup instead of a scan. A failed listing is
 * stored with its reason and is not tried again.
 */
#include "FolderListings.h"

#include "ArchiveCatalogue.h"
#include "FileNameCase.h"
#include "OpenFolder.h"

#include <QFileInfo>

FolderListings::FolderListings(std::shared_ptr<const ArchiveCatalogue> archive, QString dataFolder)
    : archive_(std::move(archive)), dataFolder_(std::move(dataFolder))
{
}

QString FolderListings::inArchive(const QString& folder) const
{
    // Expects the data folder or a path below it: with "packs/ZRV" as data folder,
    // "packs/ZRV/Sights" becomes "Sights", the extra 1 dropping the separator.
    return folder == dataFolder_ ? QString() : folder.mid(dataFolder_.size() + 1);
}

bool FolderListings::isFile(const QString& folder, QChar separator, const QString& name) const
{
    if (archive_) {
        const QString inside = inArchive(folder);
        return archive_->kind(inside.isEmpty() ? name : inside + u'/' + name) ==
               ArchiveCatalogue::Kind::File;
    }
    return QFileInfo(folder + separator + name).isFile();
}

// `opened` counts only on the first request for a path without an archive; after that the stored
// listing answers.
FolderListings::Listing& FolderListings::listing(const QString& folder, const OpenFolder* opened)
{
    auto found = listings_.find(folder);
    if (found != listings_.end())
        return *found;
    Listing listing;
    if (archive_) {
        if (const QStringList* names = archive_->names(inArchive(folder)))
            listing.names = *names;
        else
            listing.reason = QStringLiteral("no folder");
    } else if (opened) {
        listing.names = opened->names(listing.reason);
    } else {
        FolderEntry entry;
        const OpenFolder open = OpenFolder::atPath(folder, entry);
        if (open.isOpen())
            listing.names = open.names(listing.reason);
        else
            listing.reason =
                entry.kind == FolderEntry::Refused ? entry.reason : QStringLiteral("no folder");
    }
    // as_const keeps the loop from detaching a list that may share its data with the archive's.
    if (listing.names)
        for (const QString& name : std::as_const(*listing.names))
            listing.byKey[NameCaseKey(name)].append(name);
    // A later insert may make the hash move its values, so use a returned reference or pointer
    // before asking for another folder.
    return *listings_.insert(folder, std::move(listing));
}

const QStringList* FolderListings::names(const QString& folder, QString& reason)
{
    const Listing& l = listing(folder, nullptr);
    if (!l.names) {
        reason = l.reason;
        return nullptr;
    }
    return &*l.names;
}

const QStringList* FolderListings::sameIgnoringCase(const OpenFolder& folder, QStringView name,
                                                    QString& reason)
{
    return sameIn(listing(folder.path(), &folder), name, reason);
}

const QStringList* FolderListings::sameIgnoringCase(const QString& folder, QStringView name,
                                                    QString& reason)
{
    return sameIn(listing(folder, nullptr), name, reason);
}

const QStringList* FolderListings::sameIn(const Listing& l, QStringView name, QString& reason)
{
    // Static, so the pointer outlives the call: an empty list means no match, nullptr a folder
    // that could not be listed.
    static const QStringList none;
    if (!l.names) {
        reason = l.reason;
        return nullptr;
    }
    const auto found = l.byKey.constFind(NameCaseKey(name));
    return found == l.byKey.cend() ? &none : &*found;
}
