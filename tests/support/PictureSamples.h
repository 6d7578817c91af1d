#pragma once

#include "PictureCheck.h"

#include <QByteArray>
#include <QImage>
#include <QList>

// Files named .bmp that a catalogue may hold as previews and placeholder, made here: bitmaps of
// each depth and compression the format knows, the other formats Qt reads, and files damaged
// in some way, each with whether the window shows it. The same on every system the program is
// built for: a pack must not show on one and end the program on another.
struct PictureSample {
    const char* name;
    QByteArray content; // null: no file
    PictureState shown;
};

QList<PictureSample> PictureSamples();

// A small red picture as Qt saves it in `format`.
QByteArray SavedPicture(const char* format, QImage::Format pixels = QImage::Format_RGB32);
