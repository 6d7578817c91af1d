#pragma once

#include "FileOpening.h"

enum class PictureState { Readable, Missing, Unreadable };

// Whether the window could show the picture: it is read with the window's own
// reader, so that what one system's Qt can show, and only that, passes there.
PictureState CheckPicture(const FileToRead& file);
