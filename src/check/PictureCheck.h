#pragma once

#include "FileFailure.h"
#include "FileOpening.h"

#include <optional>

// Whether the window could show the picture, read with the window's own reader, so that what
// one system's Qt can show, and only that, passes there: nullopt when it can, else the reader's
// failure: InvalidPicture for a file that is no picture, else the failure to open it, for the
// system's reason.
std::optional<FileFailure> PictureFailure(const FileToRead& file);
