#include "ArchiveCatalogue.h"

const QStringList* ArchiveCatalogue::names(const QString& folder) const
{
    const auto found = folders_.constFind(folder);
    return found == folders_.cend() ? nullptr : &*found;
}

ArchiveCatalogue::Kind ArchiveCatalogue::kind(const QString& path) const
{
    if (path.isEmpty())
        return Kind::Folder;
    return kinds_.value(path, Kind::Missing);
}

void ArchiveCatalogue::add(const QStringList& parts, Kind kind)
{
    QString path;
    for (qsizetype i = 0; i < parts.size(); ++i) {
        const QString folder = path;
        path = folder.isEmpty() ? parts.at(i) : folder + u'/' + parts.at(i);
        const Kind here = i + 1 == parts.size() ? kind : Kind::Folder;
        const auto known = kinds_.constFind(path);
        if (known != kinds_.cend()) {
            // A folder that an entry of its own names after its files, or twice: one folder. A
            // file and a folder of one name: the first entry stands, as an unzipper keeps it.
            continue;
        }
        kinds_.insert(path, here);
        folders_[folder].append(parts.at(i));
        if (here == Kind::Folder)
            folders_.insert(path, {});
    }
}

FolderLayout ArchiveFolders(std::shared_ptr<const ArchiveCatalogue> archive, const QString& shown)
{
    FolderLayout layout;
    layout.separator = u'/';
    layout.DataFolder = shown;
    layout.SightsFolder = shown + u'/' + CatalogueName::SightsFolder + u'/';
    layout.SimFolder = shown + u'/';
    layout.dataEntry = FolderEntry(FolderEntry::Folder);
    layout.archive = std::move(archive);
    return layout;
}
