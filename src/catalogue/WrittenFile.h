#pragma once

#include <QString>

class QFile;
class QFileDevice;

// What Qt's file classes leave out for a file that is being written, done through the file's
// own open handle: a QSaveFile's temporary file has no name to open it by (on Linux) and takes
// no second handle (on Windows). One source file for each kind of system.

// Forces what was written to the disk; returns the system's reason when that fails, else "".
QString SyncToDisk(QFileDevice& written);

// Opens `reader` on the handle of `written`, for reading its bytes back from the start; the
// handle stays `written`'s. Fails when the handle was not opened for reading too.
bool OpenReadBack(QFile& reader, QFileDevice& written);
