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
    layout.SightsFolder = layout.DataFolder + separator + QStringLiteral("Sights") + separator;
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
    return DataFolder + separator + QStringLiteral("countries.txt");
}

QString FolderLayout::yearsList() const
{
    return DataFolder + separator + QStringLiteral("years.txt");
}

QString FolderLayout::countryFile(const QString& country) const
{
    return DataFolder + separator + country + QStringLiteral(".txt");
}

QString FolderLayout::placeholderPicture() const
{
    return DataFolder + separator + QStringLiteral("Nopic.bmp");
}

QString FolderLayout::sightPicture(const QString& sight) const
{
    return SightsFolder + SightFileName(sight, QStringLiteral(".bmp"));
}

QString FolderLayout::sightFile(const QString& sight) const
{
    return SightsFolder + SightFileName(sight, QStringLiteral(".spt"));
}

QString FolderLayout::gunsightTarget() const
{
    return SimFolder + QStringLiteral("gunsight.spt");
}

QString WorkingFolder()
{
    const QString system = QDir::currentPath();
    const QString entered = qEnvironmentVariable("PWD");
    // Only a clean absolute path that leads to this very folder; a stale $PWD, left by a
    // program that changed folders without a shell, names some other one.
    if (!entered.isEmpty() && QDir::isAbsolutePath(entered) &&
        QDir::cleanPath(entered) == entered &&
        QFileInfo(entered).canonicalFilePath() == QFileInfo(system).canonicalFilePath())
        return QDir::toNativeSeparators(entered);
    return QDir::toNativeSeparators(system);
}
