#include "FolderLayout.h"

#include <QFileInfo>

FolderLayout DeriveFolders(const QString& workingFolder, QChar separator)
{
    FolderLayout layout;
    layout.separator = separator;

    const qsizetype last = workingFolder.lastIndexOf(separator);
    // A folder without any separator has no parent to name; the gunsight then stays beside
    // the catalogue rather than going to some unrelated place.
    layout.SimFolder = last < 0 ? workingFolder + separator : workingFolder.left(last) + separator;

    layout.DataFolder = workingFolder;
    if (layout.DataFolder.endsWith(separator))
        layout.DataFolder.chop(1);
    layout.SightsFolder = layout.DataFolder + separator + CatalogueName::SightsFolder + separator;
    return layout;
}

QString SightFileName(const QString& sight, const QString& extension)
{
    QString name = sight + extension;
    qsizetype spaces = 0;
    while (spaces < name.size() && name.at(spaces) == u' ')
        ++spaces;
    return name.mid(spaces);
}

QString FolderLayout::countriesList() const
{
    return DataFolder + separator + CatalogueName::CountriesList;
}

QString FolderLayout::yearsList() const
{
    return DataFolder + separator + CatalogueName::YearsList;
}

QString FolderLayout::countryFile(const QString& country) const
{
    return DataFolder + separator + country + CatalogueName::CountryExtension;
}

QString FolderLayout::placeholderPicture() const
{
    return DataFolder + separator + CatalogueName::Placeholder;
}

QString FolderLayout::sightPicture(const QString& sight) const
{
    return SightsFolder + SightFileName(sight, CatalogueName::PictureExtension);
}

QString FolderLayout::sightFile(const QString& sight) const
{
    return SightsFolder + SightFileName(sight, CatalogueName::SightExtension);
}

QString FolderLayout::gunsightTarget() const
{
    return SimFolder + CatalogueName::Gunsight;
}

namespace
{

// $PWD when it is a clean absolute path, which a shell leaves; "" otherwise.
QString enteredPath()
{
    const QString entered = qEnvironmentVariable("PWD");
    if (!entered.isEmpty() && QDir::isAbsolutePath(entered) && QDir::cleanPath(entered) == entered)
        return entered;
    return {};
}

bool sameFolder(const FileIdentity& a, const FileIdentity& b)
{
    return a.known && b.known && a.device == b.device && a.inode == b.inode;
}

std::shared_ptr<const OpenFolder> shared(OpenFolder folder)
{
    if (!folder.isOpen())
        return {};
    return std::make_shared<const OpenFolder>(std::move(folder));
}

} // namespace

QString WorkingFolder()
{
    const QString system = QDir::currentPath();
    const QString entered = enteredPath();
    // Only a path that leads to this very folder; a stale $PWD, left by a program that changed
    // folders without a shell, names some other one.
    if (!entered.isEmpty() &&
        QFileInfo(entered).canonicalFilePath() == QFileInfo(system).canonicalFilePath())
        return QDir::toNativeSeparators(entered);
    return QDir::toNativeSeparators(system);
}

FolderLayout StartFolders()
{
    const QString system = QDir::toNativeSeparators(QDir::currentPath());
    FolderEntry entry;
    OpenFolder working = OpenFolder::working(system, entry);
    const QString entered = enteredPath();
    if (working.isOpen() && !entered.isEmpty()) {
        // The simulator's folder is opened by $PWD's path, and taken only when its entry of
        // that name leads to the very folder opened as the working folder: so both are the
        // folders of one moment, whatever that path leads to later.
        const qsizetype slash = entered.lastIndexOf(u'/');
        const QString above = slash <= 0 ? QStringLiteral("/") : entered.left(slash);
        FolderEntry simEntry;
        OpenFolder sim = OpenFolder::atPath(above, simEntry);
        FolderEntry viaEntry;
        const OpenFolder via =
            sim.isOpen() ? sim.followed(entered.mid(slash + 1), viaEntry) : OpenFolder();
        if (via.isOpen() && sameFolder(via.identity(), working.identity())) {
            FolderLayout layout = DeriveFolders(QDir::toNativeSeparators(entered));
            layout.data = shared(working.again(layout.DataFolder));
            layout.dataEntry = entry;
            layout.sim = shared(std::move(sim));
            layout.simEntry = simEntry;
            return layout;
        }
    }
    FolderLayout layout = DeriveFolders(system);
    layout.dataEntry = entry;
    if (working.isOpen()) {
        // The parent that ".." leads to, shown by the path's own parent.
        layout.sim = shared(working.parent(layout.simEntry).again(layout.SimFolder));
        layout.data = shared(working.again(layout.DataFolder));
    }
    return layout;
}

FolderLayout OpenFolders(const QString& workingFolder)
{
    FolderLayout layout = DeriveFolders(workingFolder);
    layout.data = shared(OpenFolder::atPath(layout.DataFolder, layout.dataEntry));
    layout.sim = shared(OpenFolder::atPath(layout.SimFolder, layout.simEntry));
    return layout;
}
