#pragma once

#include "TestCatalogue.h"

#include <QList>
#include <QMap>
#include <QStringList>

// Catalogues broken in one way each, laid over the sample catalogue, with what the window
// does on one road through it. The window's tests walk each road; the checker's hold what
// it finds against what the window shows.
namespace Broken
{

// Path below the catalogue folder: its content, or a null array to remove the file or folder;
// a path that ends in "/" puts a folder in place of the file.
using Files = QMap<QString, QByteArray>;

struct Catalogue {
    const char* name;
    Files files;
    QStringList road;     // country, fighter, year, "install"
    QStringList messages; // the boxes that are not fatal, in order
    QString fatal;        // a file name the fatal report names, or empty
    QString installed;    // the sight installed, or empty
    QString problem = {}; // what the fatal report says is wrong with the file, or empty
};

QList<Catalogue> Catalogues();

// Lays the files over the catalogue; false when a file to remove could not be.
bool Apply(const TestCatalogue& catalogue, const Files& files);

} // namespace Broken
