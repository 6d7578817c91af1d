#pragma once

// The findings the checker owes a catalogue, and the counts its summary gives, as the plain
// model of the format (FormatModel) reads the catalogue's files: what the checker's fuzz target
// holds zrv-check's report to.

#include "CatalogueCheck.h"
#include "FormatModel.h"

#include <QString>
#include <QStringList>

#include <map>
#include <optional>
#include <set>
#include <utility>
#include <vector>

namespace model
{

// The name a sight's files are named by: the sight without the spaces it starts with.
QString SightName(const QString& sight);

// What the model reads of one file of the catalogue.
struct TextFile {
    QByteArray bytes;
    model::Reading reading;
    std::vector<model::Line> lines;
    std::set<std::pair<qint64, qint64>> places; // of every field and of the end
    std::set<qint64> fieldLines;
};

// The file at `path` as the model reads it, read once and kept in `files`.
const TextFile& ReadTextFile(std::map<QString, TextFile>& files, const QString& path);

// The counts the summary gives, as the model reads the catalogue.
CatalogueCounts ExpectedCounts(const QString& folder, std::map<QString, TextFile>& files);

// The findings the catalogue calls for, as the model reads its files, by kind and file, each
// as its place ("LINE" or "LINE:COLUMN", "" for the whole file) and for a record twice the
// line of the first, in the order the files and their fields are read. Only where the model
// knows the answer: both lists there and whole, every country's file under its own name or
// none. Sights are left out (sightsKnown false) where a name holds a folder separator, a
// NUL or nothing but spaces, or its file is there only in another letter case, or where a
// record before a file's first named fighter has no fighter (whether any list shows an empty
// fighter settles its sight later).
struct ExpectedFindings {
    std::map<std::pair<QString, QString>, QStringList> byKindAndFile;
    bool sightsKnown = true;
};

// A place as ExpectedFindings gives it: "LINE", or "LINE:COLUMN" where there is a column.
QString PlaceText(qint64 line, qint64 column = 0);

std::optional<ExpectedFindings> FindingsCalledFor(const QString& folder,
                                                  std::map<QString, TextFile>& files);

} // namespace model
