#pragma once

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QString>

// What the window does with a preview: shows it, finds none and shows Nopic.bmp, or finds one
// it cannot show and shows Nopic.bmp.
enum class PictureState { Readable, Missing, Unreadable };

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

// The window's verdict on the picture at `path`: read with its own reader.
PictureState WindowReading(const QString& path);

// zrv-check's verdict on a picture (null: no file) as the preview of a sight of a small
// catalogue made for it in a scratch folder: what its findings say of that preview.
PictureState CheckerVerdict(const QByteArray& content);
