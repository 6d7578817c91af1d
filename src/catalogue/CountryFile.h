#pragma once

#include "FileFailure.h"
#include "FileOpening.h"

#include <QStringList>

#include <optional>

class FieldReader;

// One record of a country file: which sight a fighter uses in a year.
struct CountryRecord {
    QString fighter;
    QString year;
    QString sight; // base name of the sight's ".bmp" and ".spt" in the Sights folder
};

CountryRecord ReadCountryRecord(FieldReader& reader);

// The fighters of a country file in file order, each run of records of one fighter listed
// once, and the failure that ended the read early, if one did.
struct FighterList {
    QStringList fighters;
    std::optional<FileFailure> failure;
};

FighterList ReadFighterList(const FileToRead& file);

// Whether a country whose file failed so, when it is chosen, says "Country file not found!"
// (else "Country file may be corrupted!"): for a file that is not there, and for one that a
// name or a link cannot reach, since ZRV never looks past them: a name that leads out of the
// catalogue folder or is absolute, and a link that another user could have put there or that
// leads out. For the player, no file is there to mend; the catalogue is to be mended.
bool CountryFileNotFound(const FileFailure& failure);

// The sight of the first record for this fighter and year; nothing after it is read.
// Throws FileFailure when the file cannot be opened or ends before a match is found.
std::optional<QString> FindSight(const FileToRead& file, const QString& fighter,
                                 const QString& year);
