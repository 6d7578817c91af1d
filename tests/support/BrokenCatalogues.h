#pragma once

#include "TestCatalogue.h"

#include <QList>
#include <QMap>
#include <QStringList>

#include <optional>

// Catalogues broken in one way each, laid over the sample catalogue, with what the window
// does on one road through it. The window's tests walk each road; the checker's hold what
// it finds against what the window shows.
namespace Broken
{

// Path below the catalogue folder: its content, or a null array to remove the file or folder;
// a path that ends in "/" puts a folder in place of the file. A content made by one of the
// functions below puts something else there instead.
using Files = QMap<QString, QByteArray>;

QByteArray Fifo();                         // a FIFO
QByteArray LinkTo(const QString& target);  // a symbolic link
QByteArray MovedFrom(const QString& path); // the file or folder at `path`, renamed
QByteArray CopyOf(const QString& path);    // a copy of the file at `path`

struct Catalogue {
    const char* name;
    Files files = {};
    QStringList road = {};     // country, fighter, year, "install"
    QStringList messages = {}; // the boxes that are not fatal, in order
    QString fatal = {};        // a file name the fatal report names, or empty
    QString installed = {};    // the sight installed, or empty
    QString problem = {};      // what the fatal report says is wrong with the file, or empty
    QString target = QStringLiteral("gunsight.spt"); // the gunsight file's name afterwards
    // The picture shown once the year is picked: "GM2" for the sample's GM2.bmp, "Nopic.bmp"
    // for the placeholder; empty: not compared.
    QString preview = {};
    // What zrv-check finds beyond what it finds in the sample catalogue, as "error RAF.txt:1"
    // (every kind of finding, in order); not given: not compared.
    std::optional<QStringList> checked = std::nullopt;
};

QList<Catalogue> Catalogues();

// Lays the files over the catalogue; false when a file there to remove could not be.
bool Apply(const TestCatalogue& catalogue, const Files& files);

} // namespace Broken
