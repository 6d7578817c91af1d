#pragma once

#include <QString>

enum class PictureState { Readable, Missing, Unreadable };

// Whether the window could show the picture at this path. The window reads pictures with Qt's
// image readers, which a console program without Qt's GUI module does not have; this looks at
// what those readers decide on before any pixel: a Windows bitmap's headers, or the signature
// of a PNG, JPEG or GIF file, which the window also shows whatever the name's extension.
// A bitmap damaged further in, among its pixels, passes here.
PictureState CheckPicture(const QString& path);
