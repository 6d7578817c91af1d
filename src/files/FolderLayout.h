#pragma once

#include "OpenFolder.h"

#include <QDir>
#include <QString>

#include <memory>

class ArchiveCatalogue;

// The names the layout fixes, in one place: the window, zrv-check, the lookup and the path
// builders of FolderLayout all take them from here.
namespace CatalogueName
{
inline const QString CountriesList = QStringLiteral("countries.txt");
inline const QString YearsList = QStringLiteral("years.txt");
inline const QString Placeholder = QStringLiteral("Nopic.bmp");
inline const QString SightsFolder = QStringLiteral("Sights");
inline const QString Gunsight = QStringLiteral("gunsight.spt");
inline const QString CountryExtension = QStringLiteral(".txt");
inline const QString PictureExtension = QStringLiteral(".bmp");
inline const QString SightExtension = QStringLiteral(".spt");
} // namespace CatalogueName

// Where the catalogue lies and where the installed gunsight goes, all derived from the
// working folder the program was started in. The paths name the folders in messages; every
// lookup and the install go through the folders opened once, at start, so that a link on the
// way to them that is pointed elsewhere later changes nothing.
struct FolderLayout {
    QString DataFolder;   // the working folder, never with a trailing separator
    QString SightsFolder; // DataFolder + separator + "Sights" + separator
    QString SimFolder;    // the working folder's parent, always with a trailing separator
    QChar separator = QDir::separator();
    std::shared_ptr<const OpenFolder> data; // the catalogue folder, opened; null when it is not
    std::shared_ptr<const OpenFolder> sim;  // the simulator's folder, opened; null when it is not
    FolderEntry dataEntry;                  // what stood at the catalogue folder when it was opened
    FolderEntry simEntry; // what stood at the simulator's folder when it was opened
    // A catalogue in an archive (zrv-check's): its files are found among the archive's entries,
    // and `data` and `sim` are null (ArchiveFolders).
    std::shared_ptr<const ArchiveCatalogue> archive;

    // The paths a report shows for the catalogue's files: `name` in the catalogue folder, and a
    // sight's file of `extension` (".spt", ".bmp") in its Sights folder.
    QString catalogueFile(const QString& name) const;
    QString sightFile(const QString& sight, const QString& extension) const;
    QString gunsightTarget() const;
};

// The working folder as the player entered it, with native separators: where a shell left its
// path in $PWD and that names the working folder, that path, links and all, so that a linked
// catalogue folder ("EAW/ZRV" leading to "~/packs/ZRV") has the simulator's folder as its
// parent, as Windows, which keeps the path a folder was entered by, has it; else the path the
// system gives, with every link resolved.
QString WorkingFolder();

// The program's folders: the working folder itself, opened, with the paths of WorkingFolder();
// the simulator's folder is the folder of $PWD's path whose entry leads to the very folder
// opened, where $PWD is taken, else the working folder's own parent (".."). Each is opened once.
FolderLayout StartFolders();

// The folders of DeriveFolders(`workingFolder`), each opened by its path once, for a catalogue
// named by its path (zrv-check's argument, a tool's).
FolderLayout OpenFolders(const QString& workingFolder);

// Splits the working folder at its last separator: everything before it is the simulator's
// folder. The separator is a parameter so that the Windows form ("D:\Flight\Tool") can be
// derived on any host.
FolderLayout DeriveFolders(const QString& workingFolder, QChar separator = QDir::separator());

// The name of one of a sight's files: the sight followed by its extension, with the spaces at
// its start dropped (sight names are often written with a space after the comma).
QString SightFileName(const QString& sight, const QString& extension);
