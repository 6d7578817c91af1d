#include "FolderListings.h"

#include "FileNameCase.h"
#include "FileStatus.h"

FolderListings::Listing& FolderListings::listing(const QString& folder)
{
    auto found = listings_.find(folder);
    if (found != listings_.end())
        return *found;
    Listing listing;
    listing.names = FolderNames(folder, listing.reason);
    if (listing.names)
        for (const QString& name : std::as_const(*listing.names))
            listing.byKey[NameCaseKey(name)].append(name);
    return *listings_.insert(folder, std::move(listing));
}

const QStringList* FolderListings::names(const QString& folder, QString& reason)
{
    const Listing& l = listing(folder);
    if (!l.names) {
        reason = l.reason;
        return nullptr;
    }
    return &*l.names;
}

const QStringList* FolderListings::sameIgnoringCase(const QString& folder, QStringView name,
                                                    QString& reason)
{
    static const QStringList none;
    const Listing& l = listing(folder);
    if (!l.names) {
        reason = l.reason;
        return nullptr;
    }
    const auto found = l.byKey.constFind(NameCaseKey(name));
    return found == l.byKey.cend() ? &none : &*found;
}
