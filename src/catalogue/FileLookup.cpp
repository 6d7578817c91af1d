#include "FileLookup.h"

#include "FileStatus.h"
#include "FolderLayout.h"

#include <QDir>
#include <QFile>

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

QString quoted(const QString& text)
{
    return u'"' + text + u'"';
}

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

[[noreturn]] void refuse(FileRole role, const QString& shown, const QString& why)
{
    const QString what = role == FileRole::InstalledGunsight
                             ? QStringLiteral("the gunsight file cannot be written there (%1)")
                             : QStringLiteral("the file cannot be read (%1)");
    throw FileFailure(FailureCode::PathFileAccessError, role, shown, what.arg(why));
}

[[noreturn]] void missing(FileRole role, const QString& shown)
{
    throw FileFailure(FailureCode::FileNotFound, role, shown,
                      QStringLiteral("the file does not exist"));
}

// A file to read must be a regular file; it is never opened to find out.
void requireRegularFile(const FileStatus& status, FileRole role, const QString& shown)
{
    switch (status.kind) {
    case FileStatus::RegularFile:
        return;
    case FileStatus::Missing:
        missing(role, shown);
    case FileStatus::Refused:
        refuse(role, shown, status.reason);
    case FileStatus::Folder:
        refuse(role, shown, QStringLiteral("a folder stands in its place"));
    case FileStatus::Other:
        refuse(role, shown, QStringLiteral("it is %1, not a regular file").arg(status.reason));
    }
}

// The entry of `folder` that `part` names once letter case is ignored; "" when there is none.
QString entryInOtherCase(const QString& folder, const QString& part, FileRole role,
                         const QString& shown)
{
    QString reason;
    const std::optional<QStringList> names = FolderNames(folder, reason);
    if (!names) {
        if (StatusOf(folder).kind == FileStatus::Missing)
            return {};
        refuse(role, shown, reason);
    }
    QStringList found;
    for (const QString& name : *names)
        if (SameNameIgnoringCase(name, part))
            found.append(name);
    if (found.size() > 1) {
        found.sort();
        for (QString& name : found)
            name = quoted(name);
        throw FileFailure(FailureCode::PathFileAccessError, role, shown,
                          QStringLiteral("there is no %1, and %2 differ from it only in letter "
                                         "case, so which one is meant is unclear")
                              .arg(quoted(part), found.join(QStringLiteral(", "))));
    }
    return found.isEmpty() ? QString() : found.first();
}

// `exists`, for an install target: whether there is an entry of that name.
FoundFile locate(const QString& folder, const QStringList& parts, Seek seek, FileRole role,
                 const QString& shown, bool* exists = nullptr)
{
    FoundFile found = FoundFileMaker::make();
    found.path = folder;
    for (const QString& part : parts)
        found.path = joined(found.path, part);
    // The name as written first: where every name is exact, one look is all it costs.
    FileStatus status = StatusOf(found.path);
    if (status.kind == FileStatus::Missing) {
        QString path = folder;
        for (qsizetype i = 0; i < parts.size(); ++i) {
            QString next = joined(path, parts.at(i));
            status = StatusOf(next);
            if (status.kind == FileStatus::Missing) {
                const QString entry = entryInOtherCase(path, parts.at(i), role, shown);
                if (entry.isEmpty())
                    break;
                next = joined(path, entry);
                found.exactName = false;
                status = StatusOf(next);
            }
            if (status.kind == FileStatus::Refused)
                refuse(role, shown, status.reason);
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
            refuse(role, shown, status.reason);
        if (status.kind == FileStatus::Missing)
            found.exactName = true; // written under the name as given
        if (exists)
            *exists = status.kind != FileStatus::Missing;
        return found;
    }
    requireRegularFile(status, role, shown);
    return found;
}

} // namespace

bool SameNameIgnoringCase(QStringView a, QStringView b)
{
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i)
        if (a.at(i) != b.at(i) && a.at(i).toUpper() != b.at(i).toUpper())
            return false;
    return true;
}

FoundFile FindCatalogueFile(const FolderLayout& folders, const QString& name, FileRole role)
{
    const QString shown = folders.DataFolder + folders.separator + name;
    return locate(folders.DataFolder, nameParts(name, role, shown), Seek::FileToRead, role, shown);
}

FoundFile FindSightFile(const FolderLayout& folders, const QString& sight, const QString& extension,
                        FileRole role)
{
    const QString name = SightFileName(sight, extension);
    const QString shown = folders.SightsFolder + name;
    // The sight's name may not lead out of "Sights", so its parts are resolved on their own.
    const QStringList parts = QStringList{QStringLiteral("Sights")} + nameParts(name, role, shown);
    return locate(folders.DataFolder, parts, Seek::FileToRead, role, shown);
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

void OpenForReading(QFile& file, const FileToRead& source, FileRole role, QIODevice::OpenMode mode)
{
    if (!source.lookedAt())
        requireRegularFile(StatusOf(source.path()), role, source.path());
    file.setFileName(source.path());
    if (!file.open(mode))
        throw OpenForReadingFailure(file, role);
}

void OpenForReading(QFile& file, FileRole role, QIODevice::OpenMode mode)
{
    OpenForReading(file, FileToRead(file.fileName()), role, mode);
}
