#pragma once

#include <QDir>
#include <QString>

// Where the catalogue lies and where the installed gunsight goes, all derived from the
// working folder the program was started in.
struct FolderLayout {
    QString DataFolder;   // the working folder, never with a trailing separator
    QString SightsFolder; // DataFolder + separator + "Sights" + separator
    QString SimFolder;    // the working folder's parent, always with a trailing separator
    QChar separator = QDir::separator();

    QString countriesList() const;
    QString yearsList() const;
    QString countryFile(const QString& country) const;
    QString placeholderPicture() const;
    QString sightPicture(const QString& sight) const;
    QString sightFile(const QString& sight) const;
    QString gunsightTarget() const;
};

// The working folder as the player entered it, with native separators: where a shell left its
// path in $PWD and that names the working folder, that path, links and all, so that a linked
// catalogue folder ("EAW/ZRV" leading to "~/packs/ZRV") has the simulator's folder as its
// parent, as Windows, which keeps the path a folder was entered by, has it; else the path the
// system gives, with every link resolved.
QString WorkingFolder();

// Splits the working folder at its last separator: everything before it is the simulator's
// folder. The separator is a parameter so that the Windows form ("D:\Flight\Tool") can be
// derived on any host.
FolderLayout DeriveFolders(const QString& workingFolder, QChar separator = QDir::separator());

// The name of one of a sight's files: the sight followed by its extension, with the spaces at
// its start dropped (sight names are often written with a space after the comma).
QString SightFileName(const QString& sight, const QString& extension);
