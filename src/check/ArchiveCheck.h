#pragma once

#include "CatalogueCheck.h"

#include <QFile>
#include <QString>

#include <memory>
#include <optional>

// Every entry of an archive is unpacked up to this bound at most, the catalogue's text files'
// cap (FieldReader::MaxFileSize, 16 MiB), for its pictures and sights too: an entry past it is
// read only that far, so that no zip bomb costs more than that bound.
inline constexpr qint64 ArchiveEntryCap = 16 << 20;

// Checks a pack as it is shared, a zip archive, without unpacking it: the archive's own findings
// (where its catalogue lies, entries that would land outside the folder they are unzipped into,
// links, encrypted entries, methods Windows cannot unpack, names Windows unpacks into one file
// or shows in its OEM code page, entries that unpack to more than they declare), then the
// catalogue's, by the checker a folder is checked with. Every finding names its file as
// `shown` + ":" + its path in the archive. `file` is the archive, opened. Nullopt with the
// reason when the archive is damaged so that nothing in it can be checked.
std::optional<CheckResult> CheckArchive(std::unique_ptr<QFile> file, const QString& shown,
                                        bool strict, QString& reason);
