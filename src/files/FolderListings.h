#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

class ArchiveCatalogue;
class OpenFolder;

// The names in folders, each folder listed on the first ask and kept, for a run that looks up
// many names in the same folders: the checker, which would otherwise list a folder again for
// every name it finds only by ignoring letter case, at a cost that grows with the square of
// the pack. A listing shows the folder as it was when listed, so it serves one run, not a
// window that stays open while the player changes the catalogue: the window's picks pass none
// and list what they look in.
class FolderListings
{
public:
    FolderListings() = default;
    // For a catalogue in an archive, whose folder is shown as `dataFolder` (ArchiveFolders): the
    // folders below it are listed from the archive's entries.
    FolderListings(std::shared_ptr<const ArchiveCatalogue> archive, QString dataFolder);

    // The names in `folder`, "." and ".." left out; nullptr when it cannot be listed, with the
    // system's reason.
    const QStringList* names(const QString& folder, QString& reason);
    // The names in `folder` that Windows takes for `name` (SameNameIgnoringCase), `name` itself
    // among them when it is there; nullptr when the folder cannot be listed, with the reason.
    const QStringList* sameIgnoringCase(const QString& folder, QStringView name, QString& reason);
    // The same for a folder that is open already, listed through it.
    const QStringList* sameIgnoringCase(const OpenFolder& folder, QStringView name,
                                        QString& reason);

    // Whether `name` in `folder` is a regular file, or a link to one.
    bool isFile(const QString& folder, QChar separator, const QString& name) const;

private:
    struct Listing {
        std::optional<QStringList> names;
        QString reason;
        QHash<QString, QStringList> byKey; // by NameCaseKey
    };
    // Keyed by the folder's path, compared exactly: two folders whose paths differ only in
    // letter case are two folders on POSIX ("Old" and "OLD"), each with its own names, and on
    // Windows the one folder listed twice costs a listing and changes nothing. Listed through
    // `opened` where it is given.
    Listing& listing(const QString& folder, const OpenFolder* opened);
    static const QStringList* sameIn(const Listing& listing, QStringView name, QString& reason);

    QHash<QString, Listing> listings_;
    std::shared_ptr<const ArchiveCatalogue> archive_;
    QString dataFolder_;
    // The folder `folder` in the archive, as ArchiveCatalogue names it.
    QString inArchive(const QString& folder) const;
};
