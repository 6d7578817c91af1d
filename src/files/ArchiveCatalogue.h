#pragma once

#include "FileFailure.h"
#include "FolderLayout.h"

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>

#include <memory>

// A catalogue that lies in an archive, not yet unpacked: the entries below its folder, which the
// lookup (FileLookup.h) finds by the same name rules and the same letter-case comparison as a
// folder's files, and whose bytes it reads out of the archive, up to a bound, for the readers.
// The archive itself is read by the program that checks it; here are only its entries' names.
class ArchiveCatalogue
{
public:
    enum class Kind { Missing, File, Folder, Link };

    virtual ~ArchiveCatalogue() = default;

    // The names in the catalogue's folder `folder` ("" the catalogue folder itself, else the
    // names from it joined by "/", as the entries spell them); null when no folder is there.
    const QStringList* names(const QString& folder) const;
    // What stands at `path` (names joined by "/", as the entries spell them).
    Kind kind(const QString& path) const;
    // The bytes of the file at `path`, read up to the bound the archive's reader keeps for
    // `role`; throws FileFailure for `role`, shown as `shown`, when they cannot be read.
    virtual QByteArray read(const QString& path, FileRole role, const QString& shown) const = 0;

protected:
    // An entry below the catalogue's folder, by its parts; the folders above it are made too.
    void add(const QStringList& parts, Kind kind);

private:
    QHash<QString, QStringList> folders_{{QString(), {}}};
    QHash<QString, Kind> kinds_;
};

// The layout of a catalogue in an archive: the folders' paths are `shown`, the archive's name
// and the catalogue's folder in it ("Pack.zip:ZRV"), for messages, with "/" between names.
FolderLayout ArchiveFolders(std::shared_ptr<const ArchiveCatalogue> archive, const QString& shown);
