#include "FileLookup.h"

#include "FileOpening.h"
#include "FileStatus.h"
#include "FolderLayout.h"
#include "FolderListings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

// The lookup's own door to FoundFile's constructor.
class FoundFileMaker
{
public:
    static FoundFile make() { return {}; }
};

namespace
{

// What a lookup is after: a file to read, or the place of the gunsight file, which need not
// be there yet.
enum class Seek { FileToRead, InstallTarget };

QString joined(QString path, const QString& part)
{
    if (!path.endsWith(QDir::separator()) && !path.endsWith(u'/'))
        path += QDir::separator();
    return path + part;
}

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

// The entry of `folder` that `part` names once letter case is ignored; "" when there is none.
QString entryInOtherCase(const QString& folder, const QString& part, FileRole role,
                         const QString& shown, FolderListings* listings)
{
    QString reason;
    std::optional<QStringList> listed;
    const QStringList* names = nullptr;
    if (listings)
        names = listings->sameIgnoringCase(folder, part, reason);
    else if ((listed = FolderNames(folder, reason)))
        names = &*listed;
    if (!names) {
        if (StatusOf(folder).kind == FileStatus::Missing)
            return {};
        Refuse(role, shown, reason);
    }
    QStringList found;
    for (const QString& name : *names) {
        // Listed under its own name yet missing: a link to nothing, the entry the name means.
        if (name == part) {
            if (QFileInfo(joined(folder, part)).isSymbolicLink())
                throw FileFailure(FailureCode::FileNotFound, role, shown,
                                  QStringLiteral("%1 is a link to nothing").arg(Quoted(part)));
            continue; // gone since it was listed
        }
        if (SameNameIgnoringCase(name, part))
            found.append(name);
    }
    if (found.size() > 1) {
        found.sort();
        for (QString& name : found)
            name = Quoted(name);
        throw FileFailure(FailureCode::PathFileAccessError, role, shown,
                          QStringLiteral("there is no %1, and %2 differ from it only in letter "
                                         "case, so which one is meant is unclear")
                              .arg(Quoted(part), found.join(QStringLiteral(", "))));
    }
    return found.isEmpty() ? QString() : found.first();
}

// The names that `folder`'s listings give the parts found by their exact names: on a system
// that ignores letter case itself, "gm2.spt" opens "GM2.spt".
void nameAsListed(FoundFile& found, const QString& folder, const QStringList& asked,
                  FolderListings& listings)
{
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
        path = joined(path, part);
    }
}

// `exists`, for an install target: whether there is an entry of that name.
FoundFile locate(const QString& folder, const QStringList& parts, Seek seek, FileRole role,
                 const QString& shown, bool* exists = nullptr, FolderListings* listings = nullptr)
{
    FoundFile found = FoundFileMaker::make();
    found.path = folder;
    for (const QString& part : parts)
        found.path = joined(found.path, part);
    found.parts = parts;
    // The name as written first: where every name is exact, one look is all it costs.
    FileStatus status = StatusOf(found.path);
    if (status.kind == FileStatus::Missing) {
        QString path = folder;
        for (qsizetype i = 0; i < parts.size(); ++i) {
            QString next = joined(path, parts.at(i));
            status = StatusOf(next);
            if (status.kind == FileStatus::Missing) {
                const QString entry = entryInOtherCase(path, parts.at(i), role, shown, listings);
                if (entry.isEmpty())
                    break;
                next = joined(path, entry);
                found.parts[i] = entry;
                found.exactName = false;
                status = StatusOf(next);
            }
            if (status.kind == FileStatus::Refused)
                Refuse(role, shown, status.reason);
            if (i + 1 < parts.size() && status.kind != FileStatus::Folder) {
                status.kind = FileStatus::Missing; // a file where a folder should be
                break;
            }
            path = next;
        }
        if (status.kind != FileStatus::Missing)
            found.path = path;
    }
    if (seek == Seek::InstallTarget) {
        if (status.kind == FileStatus::Refused)
            Refuse(role, shown, status.reason);
        if (status.kind == FileStatus::Missing)
            found.exactName = true; // written under the name as given
        if (exists)
            *exists = status.kind != FileStatus::Missing;
        return found;
    }
    RequireRegularFile(status, role, shown);
    if (listings)
        nameAsListed(found, folder, parts, *listings);
    return found;
}

} // namespace

FoundFile FindCatalogueFile(const FolderLayout& folders, const QString& name, FileRole role,
                            FolderListings* listings)
{
    const QString shown = folders.DataFolder + folders.separator + name;
    return locate(folders.DataFolder, nameParts(name, role, shown), Seek::FileToRead, role, shown,
                  nullptr, listings);
}

FoundFile FindSightFile(const FolderLayout& folders, const QString& sight, const QString& extension,
                        FileRole role, FolderListings* listings)
{
    const QString name = SightFileName(sight, extension);
    const QString shown = folders.SightsFolder + name;
    // The sight's name may not lead out of "Sights", so its parts are resolved on their own.
    const QStringList parts = QStringList{QStringLiteral("Sights")} + nameParts(name, role, shown);
    return locate(folders.DataFolder, parts, Seek::FileToRead, role, shown, nullptr, listings);
}

QString FindSightsFolder(const FolderLayout& folders, FolderListings* listings)
{
    // Looked for as a place, like the gunsight file: what stands there is told afterwards.
    bool exists = false;
    const QStringList parts = {QStringLiteral("Sights")};
    FoundFile found = locate(folders.DataFolder, parts, Seek::InstallTarget, FileRole::Sight,
                             folders.SightsFolder, &exists, listings);
    if (!exists || StatusOf(found.path).kind != FileStatus::Folder)
        return {};
    if (listings)
        nameAsListed(found, folders.DataFolder, parts, *listings);
    return found.parts.first();
}

QString FindGunsightTarget(const FolderLayout& folders)
{
    bool exists = false;
    const FoundFile found =
        locate(folders.SimFolder, {QStringLiteral("gunsight.spt")}, Seek::InstallTarget,
               FileRole::InstalledGunsight, folders.gunsightTarget(), &exists);
    if (!exists)
        return found.path;
    // Written under the name the file has: a rename under the name asked for would rename it.
    return joined(folders.SimFolder, NameInFolder(found.path));
}
