#pragma once

#include <QImage>
#include <QString>

// Reads a preview picture; throws FileFailure, with FileNotFound when the file does not exist
// and InvalidPicture when it exists but is no picture that can be read.
QImage ReadPreviewPicture(const QString& path);
