#pragma once

#include "FileFailure.h"
#include "FileOpening.h"

#include <optional>

enum class PictureState { Readable, Missing, Unreadable };

// Whether the window could show the picture: it is read with the window's own
// reader, so that what one system's Qt can show, and only that, passes there.
PictureState CheckPicture(const FileToRead& file);
// The same, with the reader's failure where it cannot: InvalidPicture for a file that is no
// picture, else the failure to open it, for the system's reason.
std::optional<FileFailure> PictureFailure(const FileToRead& file);
