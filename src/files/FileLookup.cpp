#include "FileLookup.h"

#include "ArchiveCatalogue.h"
#include "FileOpening.h"
#include "FolderLayout.h"
#include "FolderListings.h"
#include "OpenFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <deque>
#include <vector>

// The lookup's own door to FoundFile's constructor.
class FoundFileMaker
{
public:
    static FoundFile make() { return {}; }
};

namespace
{

bool isSeparator(QChar c)
{
    return c == u'\\' || c == u'/';
}

// The parts of a name as Windows resolves it: "." dropped, ".." taking back the part before.
QStringList nameParts(const QString& name, FileRole role, const QString& shown)
{
    const bool drive = name.size() >= 2 && name.at(1) == u':' && name.at(0).isLetter() &&
                       name.at(0).unicode() < 0x80;
    if ((!name.isEmpty() && isSeparator(name.at(0))) || drive)
        throw FileFailure(FailureCode::BadFileName, role, shown,
                          QStringLiteral("the name is absolute, but every name a catalogue gives "
                                         "lies inside its folder"));
    for (const QChar c : name)
        if (!FileNamesMayHold(c))
            throw FileFailure(
                FailureCode::BadFileName, role, shown,
                QStringLiteral("the name holds the character U+%1, which no file "
                               "name can hold")
                    .arg(QString::number(c.unicode(), 16).toUpper().rightJustified(4, u'0')));
    if (!FileNameEncodable(name))
        throw FileFailure(FailureCode::BadFileName, role, shown,
                          QStringLiteral("the name holds half of a character (a lone "
                                         "surrogate), which no file name here can hold"));
    QStringList parts;
    qsizetype start = 0;
    for (qsizetype i = 0; i <= name.size(); ++i) {
        if (i < name.size() && !isSeparator(name.at(i)))
            continue;
        const QString part = name.mid(start, i - start);
        start = i + 1;
        if (part.isEmpty() || part == u".")
            continue;
        if (part != u"..") {
            parts.append(part);
            continue;
        }
        if (parts.isEmpty())
            throw FileFailure(FailureCode::BadFileName, role, shown,
                              QStringLiteral("the name leads out of its folder with \"..\", but "
                                             "every name a catalogue gives lies inside it"));
        parts.removeLast();
    }
    return parts;
}

// The file `parts` names in a catalogue in an archive, found as Walk finds one in a folder: each
// part by its exact name first, else by the one entry that differs from it in letter case
// alone; several such entries are a failure that names them all. The archive holds no link that
// is followed: an unzipper on Windows makes none.
FoundFile foundInArchive(const ArchiveCatalogue& archive, const QStringList& parts, FileRole role,
                         const QString& shown)
{
    FoundFile found = FoundFileMaker::make();
    found.path = shown;
    QString path;
    for (const QString& part : parts) {
        const QStringList* names = archive.names(path);
        if (!names)
            throw FileFailure::missing(role, shown);
        QString name = part;
        if (!names->contains(part)) {
            QStringList same;
            for (const QString& entry : *names)
                if (SameNameIgnoringCase(entry, part))
                    same.append(entry);
            if (same.size() > 1)
                throw CaseTwinsFailure(part, same, role, shown);
            if (same.isEmpty())
                throw FileFailure::missing(role, shown);
            name = same.first();
            found.exactName = false;
        }
        found.parts.append(name);
        path = path.isEmpty() ? name : path + u'/' + name;
    }
    switch (archive.kind(path)) {
    case ArchiveCatalogue::Kind::File:
        break;
    case ArchiveCatalogue::Kind::Folder:
        Refuse(role, shown, QStringLiteral("a folder stands in its place"));
    case ArchiveCatalogue::Kind::Link:
        Refuse(role, shown,
               QStringLiteral("it is a symbolic link, which an unzipper on Windows makes none of"));
    case ArchiveCatalogue::Kind::Missing:
        throw FileFailure::missing(role, shown);
    }
    found.entryBytes = std::make_shared<const QByteArray>(archive.read(path, role, shown));
    return found;
}

// The catalogue folder as opened at start; throws the failure of its opening when it was not.
std::shared_ptr<const OpenFolder> catalogueFolder(const FolderLayout& folders, FileRole role,
                                                  const QString& shown)
{
    if (folders.data)
        return folders.data;
    if (folders.dataEntry.kind == FolderEntry::Refused)
        Refuse(role, shown, folders.dataEntry.reason);
    throw FileFailure(FailureCode::FileNotFound, role, shown,
                      QStringLiteral("the catalogue folder does not exist"));
}

FoundFile foundFrom(WalkResult walked)
{
    FoundFile found = FoundFileMaker::make();
    found.path = std::move(walked.path);
    found.parts = std::move(walked.parts);
    found.exactName = walked.exactName;
    found.file = std::move(walked.file);
    return found;
}

// The names that `folder`'s listings give the parts found by their exact names: on a system
// that ignores letter case itself, "gm2.spt" opens "GM2.spt".
void nameAsListed(FoundFile& found, const QString& folder, const QStringList& asked,
                  FolderListings& listings)
{
    if (found.parts.size() != asked.size())
        return; // a link on the way: its folder is not listed under the names asked
    QString path = folder;
    for (qsizetype i = 0; i < found.parts.size(); ++i) {
        QString& part = found.parts[i];
        QString reason;
        const QStringList* same =
            part == asked.at(i) ? listings.sameIgnoringCase(path, part, reason) : nullptr;
        if (same && !same->contains(part) && same->size() == 1) {
            part = same->first();
            found.exactName = false;
        }
        path = InFolder(path, part);
    }
}

} // namespace

QStringList NameParts(const QString& name, FileRole role, const QString& shown)
{
    return nameParts(name, role, shown);
}

FoundFile FindCatalogueFile(const FolderLayout& folders, const QString& name, FileRole role,
                            FolderListings* listings)
{
    const QString shown = folders.catalogueFile(name);
    const QStringList parts = nameParts(name, role, shown);
    if (folders.archive)
        return foundInArchive(*folders.archive, parts, role, shown);
    FoundFile found =
        foundFrom(Walk(catalogueFolder(folders, role, shown), parts, WalkBounds::Catalogue,
                       WalkEnd::OpenFile, role, shown, listings));
    if (listings)
        nameAsListed(found, folders.DataFolder, parts, *listings);
    return found;
}

FoundFile FindSightFile(const FolderLayout& folders, const QString& sight, const QString& extension,
                        FileRole role, FolderListings* listings)
{
    const QString name = SightFileName(sight, extension);
    const QString shown = folders.sightFile(sight, extension);
    // The sight's name may not lead out of "Sights", so its parts are resolved on their own.
    const QStringList parts =
        QStringList{CatalogueName::SightsFolder} + nameParts(name, role, shown);
    if (folders.archive)
        return foundInArchive(*folders.archive, parts, role, shown);
    FoundFile found =
        foundFrom(Walk(catalogueFolder(folders, role, shown), parts, WalkBounds::Catalogue,
                       WalkEnd::OpenFile, role, shown, listings));
    if (listings)
        nameAsListed(found, folders.DataFolder, parts, *listings);
    return found;
}

QString FindSightsFolder(const FolderLayout& folders, FolderListings* listings)
{
    const FileRole role = FileRole::Sight;
    const QString& name = CatalogueName::SightsFolder;
    if (folders.archive) {
        const QStringList* names = folders.archive->names(QString());
        QStringList same;
        for (const QString& entry : *names)
            if (entry == name || SameNameIgnoringCase(entry, name))
                same.append(entry);
        const QString found = same.contains(name) ? name : same.value(0);
        if (same.size() > 1 && found != name)
            throw CaseTwinsFailure(name, same, role, folders.SightsFolder);
        return folders.archive->kind(found) == ArchiveCatalogue::Kind::Folder ? found : QString();
    }
    const OpenFolder& data = *catalogueFolder(folders, role, folders.SightsFolder);
    // Looked for as a place: what stands there is told when its files are looked for.
    QString found = name;
    FolderEntry entry = data.look(name);
    if (entry.kind == FolderEntry::Missing) {
        found = EntryInOtherCase(data, name, role, folders.SightsFolder, listings);
        if (found.isEmpty())
            return {};
        entry = data.look(found);
    }
    if (entry.kind == FolderEntry::Refused)
        Refuse(role, folders.SightsFolder, entry.reason);
    if (entry.kind != FolderEntry::Folder && entry.kind != FolderEntry::Link)
        return {};
    if (listings) {
        QString reason;
        const QStringList* same = listings->sameIgnoringCase(data, found, reason);
        if (same && !same->contains(found) && same->size() == 1)
            found = same->first();
    }
    return found;
}

WalkResult FindGunsightPlace(const FolderLayout& folders)
{
    const FileRole role = FileRole::InstalledGunsight;
    const QString shown = folders.gunsightTarget();
    if (!folders.sim)
        throw FileFailure(FailureCode::PathFileAccessError, role, shown,
                          QStringLiteral("the simulator's folder cannot be opened (%1)")
                              .arg(folders.simEntry.kind == FolderEntry::Refused
                                       ? folders.simEntry.reason
                                       : QStringLiteral("it is missing")));
    return FindGunsightPlace(folders.sim, shown);
}

WalkResult FindGunsightPlace(std::shared_ptr<const OpenFolder> folder, const QString& shown)
{
    const QString& name = CatalogueName::Gunsight;
    WalkResult place = Walk(std::move(folder), {name}, WalkBounds::PlayersLinks, WalkEnd::LookOnly,
                            FileRole::InstalledGunsight, shown);
    // Written under the name the file has: a rename under the name asked for would rename it
    // (Windows), or leave the old one beside it.
    if (!place.throughLink && place.entry.kind != FolderEntry::Missing)
        place.name = place.folder->nameOf(place.name);
    return place;
}

QString GunsightShown(const FolderLayout& folders, const WalkResult& place)
{
    const QString name =
        place.throughLink || place.parts.isEmpty() ? place.parts.value(0) : place.name;
    return InFolder(folders.SimFolder, name.isEmpty() ? CatalogueName::Gunsight : name,
                    folders.separator);
}

QString FindGunsightTarget(const FolderLayout& folders)
{
    return GunsightShown(folders, FindGunsightPlace(folders));
}
