#pragma once

#include <QString>

enum class PictureState { Readable, Missing, Unreadable };

// Whether the window could show the picture at this path: it is read with the window's own
// reader, so that what one system's Qt can show, and only that, passes there.
PictureState CheckPicture(const QString& path);
