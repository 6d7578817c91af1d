#pragma once

#include "FileFailure.h"
#include "FileOpening.h"

#include <QImage>
#include <QString>

// Reads a preview picture (a sight's, or the placeholder: `role` says which); throws
// FileFailure, with FileNotFound when the file does not exist, PathFileAccessError when it is
// there but cannot be opened, and InvalidPicture when it is no picture that can be read.
QImage ReadPreviewPicture(const FileToRead& file, FileRole role);
