#pragma once

#include "FileFailure.h"
#include "FileOpening.h"

#include <QStringList>

#include <optional>

// The entries of a list file ("countries.txt", "years.txt"): every field, in file order, and
// the failure that ended the read early, if one did.
struct NameList {
    QStringList entries;
    std::optional<FileFailure> failure;
};

NameList ReadNameList(const FileToRead& file);
