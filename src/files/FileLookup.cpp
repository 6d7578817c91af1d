#include "FileLookup.h"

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

// The entry of `folder` that `part` names once letter case is ignored; "" when there is none.
QString entryInOtherCase(const OpenFolder& folder, const QString& part, FileRole role,
                         const QString& shown, FolderListings* listings)
{
    QString reason;
    std::optional<QStringList> listed;
    const QStringList* names = nullptr;
    if (listings)
        names = listings->sameIgnoringCase(folder, part, reason);
    else if ((listed = folder.names(reason)))
        names = &*listed;
    if (!names)
        Refuse(role, shown, reason);
    QStringList found;
    for (const QString& name : *names) {
        // Listed under its own name, yet not there when it was opened: gone meanwhile, and no
        // twin of itself.
        if (name == part)
            continue;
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

[[noreturn]] void missing(FileRole role, const QString& shown)
{
    throw FileFailure(FailureCode::FileNotFound, role, shown,
                      QStringLiteral("the file does not exist"));
}

[[noreturn]] void leadsOut(FileRole role, const QString& shown)
{
    throw FileFailure(FailureCode::BadFileName, role, shown,
                      QStringLiteral("a link on the way leads out of the catalogue's folder, but "
                                     "only the links of the user running ZRV are followed there"));
}

// One name still to be walked, and whether it comes from a link of this user's, which may
// lead anywhere; the catalogue's own names and other users' links stay inside the catalogue.
struct Step {
    QString name;
    bool fromLink = false; // the text of a link: the path shown names the link instead
    bool fromOwnLink = false;
};

// More links than this on one walk is a loop.
constexpr int MostLinks = 40;

// Walks `parts` down from the catalogue folder at `rootPath`, one entry at a time through the
// folder opened before it, never by a whole path, so that nothing renamed or linked in
// meanwhile leads elsewhere. A link is followed by its text, part by part the same way: while
// it stays inside the catalogue whoever made it, beyond it only when it is this user's own.
FoundFile walk(const QString& rootPath, const QStringList& parts, FileRole role,
               const QString& shown, FolderListings* listings)
{
    FoundFile found = FoundFileMaker::make();
    found.path = rootPath;
    FolderEntry entry;
    // The folders walked so far, the catalogue folder first: ".." in a link's text goes back
    // up them, and above the first only for a link of this user's.
    std::vector<OpenFolder> trail;
    trail.push_back(OpenFolder::atPath(rootPath, entry));
    if (!trail.back().isOpen()) {
        if (entry.kind == FolderEntry::Refused)
            Refuse(role, shown, entry.reason);
        missing(role, shown);
    }
    // The path shown names the entries the catalogue's names lead to, a link by its own name.
    const auto record = [&found](const Step& step, const QString& name) {
        if (step.fromLink)
            return;
        found.path = joined(found.path, name);
        found.parts.append(name);
    };
    QString lastLink;     // the catalogue's own name of the link being followed
    bool outside = false; // beyond the catalogue, through a link of this user's
    QString realRoot;     // the catalogue folder's path with every link resolved, once needed
    int links = 0;
    std::deque<Step> todo;
    for (const QString& part : parts)
        todo.push_back({part, false, false});
    while (!todo.empty()) {
        const Step step = todo.front();
        todo.pop_front();
        if (step.name.isEmpty() || step.name == u".")
            continue;
        if (step.name == u"..") {
            if (trail.size() > 1) {
                trail.pop_back();
                continue;
            }
            if (!step.fromOwnLink)
                leadsOut(role, shown);
            outside = true;
            OpenFolder up = trail.back().parent(entry);
            if (!up.isOpen())
                Refuse(role, shown, entry.reason);
            trail.back() = std::move(up);
            continue;
        }
        const bool last = todo.empty();
        const OpenFolder& here = trail.back();
        QString name = step.name;
        std::shared_ptr<OpenedFile> file;
        OpenFolder next;
        // The name as written first: where every name is exact, one look is all it costs.
        for (int attempt = 0; attempt < 2; ++attempt) {
            if (last)
                file = here.file(name, entry);
            else
                next = here.folder(name, entry);
            if (entry.kind != FolderEntry::Missing || attempt == 1)
                break;
            name = entryInOtherCase(here, step.name, role, shown, listings);
            if (name.isEmpty())
                break;
            found.exactName = false;
        }
        switch (entry.kind) {
        case FolderEntry::Missing:
            if (step.fromLink)
                throw FileFailure(FailureCode::FileNotFound, role, shown,
                                  QStringLiteral("%1 is a link to nothing").arg(Quoted(lastLink)));
            missing(role, shown);
        case FolderEntry::Refused:
            Refuse(role, shown, entry.reason);
        case FolderEntry::Other:
            Refuse(role, shown, QStringLiteral("it is %1, not a regular file").arg(entry.reason));
        case FolderEntry::RegularFile:
            if (!last)
                missing(role, shown); // a file where a folder should be
            record(step, name);
            found.file = std::move(file);
            return found;
        case FolderEntry::Folder:
            if (last)
                Refuse(role, shown, QStringLiteral("a folder stands in its place"));
            record(step, name);
            trail.push_back(std::move(next));
            continue;
        case FolderEntry::Link:
            break;
        }
        if (!step.fromLink)
            lastLink = name;
        if (++links > MostLinks)
            Refuse(role, shown, QStringLiteral("it leads through too many links"));
        // Beyond the catalogue, only this user's links are followed at all.
        if (outside && !entry.ownLink)
            leadsOut(role, shown);
        const QString target = entry.linkTarget;
        const QStringList targetParts = target.split(u'/');
        for (auto part = targetParts.crbegin(); part != targetParts.crend(); ++part)
            todo.push_front({*part, true, entry.ownLink});
        if (target.startsWith(u'/')) {
            // A path from the top that names the catalogue folder, where it really lies, goes
            // on from there as any name inside it does.
            if (!outside && realRoot.isEmpty())
                realRoot = QFileInfo(rootPath).canonicalFilePath();
            const QString inside = realRoot + u'/';
            if (!outside && !realRoot.isEmpty() && target.startsWith(inside)) {
                for (qsizetype i = 0; i < inside.count(u'/'); ++i)
                    todo.pop_front();
                trail.resize(1);
            } else {
                if (!entry.ownLink)
                    leadsOut(role, shown);
                outside = true;
                OpenFolder top = OpenFolder::atPath(QStringLiteral("/"), entry);
                if (!top.isOpen())
                    Refuse(role, shown, entry.reason);
                trail.clear();
                trail.push_back(std::move(top));
            }
        }
        record(step, name);
    }
    missing(role, shown); // an empty name: no file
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
        path = joined(path, part);
    }
}

} // namespace

FoundFile FindCatalogueFile(const FolderLayout& folders, const QString& name, FileRole role,
                            FolderListings* listings)
{
    const QString shown = folders.DataFolder + folders.separator + name;
    const QStringList parts = nameParts(name, role, shown);
    FoundFile found = walk(folders.DataFolder, parts, role, shown, listings);
    if (listings)
        nameAsListed(found, folders.DataFolder, parts, *listings);
    return found;
}

FoundFile FindSightFile(const FolderLayout& folders, const QString& sight, const QString& extension,
                        FileRole role, FolderListings* listings)
{
    const QString name = SightFileName(sight, extension);
    const QString shown = folders.SightsFolder + name;
    // The sight's name may not lead out of "Sights", so its parts are resolved on their own.
    const QStringList parts = QStringList{QStringLiteral("Sights")} + nameParts(name, role, shown);
    FoundFile found = walk(folders.DataFolder, parts, role, shown, listings);
    if (listings)
        nameAsListed(found, folders.DataFolder, parts, *listings);
    return found;
}

QString FindSightsFolder(const FolderLayout& folders, FolderListings* listings)
{
    const FileRole role = FileRole::Sight;
    const QString name = QStringLiteral("Sights");
    FolderEntry entry;
    const OpenFolder data = OpenFolder::atPath(folders.DataFolder, entry);
    if (!data.isOpen())
        return {};
    // Looked for as a place: what stands there is told when its files are looked for.
    QString found = name;
    entry = data.look(name);
    if (entry.kind == FolderEntry::Missing) {
        found = entryInOtherCase(data, name, role, folders.SightsFolder, listings);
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

QString FindGunsightTarget(const FolderLayout& folders)
{
    const FileRole role = FileRole::InstalledGunsight;
    const QString shown = folders.gunsightTarget();
    const QString name = QStringLiteral("gunsight.spt");
    FolderEntry entry;
    const OpenFolder sim = OpenFolder::atPath(folders.SimFolder, entry);
    if (!sim.isOpen()) {
        if (entry.kind == FolderEntry::Refused)
            Refuse(role, shown, entry.reason);
        return shown; // the install says why it cannot write there
    }
    entry = sim.look(name);
    if (entry.kind == FolderEntry::Refused)
        Refuse(role, shown, entry.reason);
    // Written under the name the file has: a rename under the name asked for would rename it
    // (Windows), or leave the old one beside it.
    if (entry.kind != FolderEntry::Missing)
        return joined(folders.SimFolder, sim.nameOf(name));
    const QString other = entryInOtherCase(sim, name, role, shown, nullptr);
    return joined(folders.SimFolder, other.isEmpty() ? name : other);
}
