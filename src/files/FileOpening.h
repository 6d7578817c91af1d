#pragma once

#include "FileFailure.h"
#include "FileLookup.h"

#include <QFile>
#include <QString>

struct FileStatus;

// The file a reader opens: a path, looked at once before it is opened, or a file the lookup
// found, which that look has told about already.
class FileToRead
{
public:
    FileToRead(const QString& path) : path_(path) {}
    FileToRead(const FoundFile& found) : path_(found.path), lookedAt_(true) {}

    const QString& path() const { return path_; }
    bool lookedAt() const { return lookedAt_; }

private:
    QString path_;
    bool lookedAt_ = false;
};

// A file opened by OpenForReading, so known to be a regular file: Qt need not ask the system on
// the first read whether it may seek in it.
class RegularFile : public QFile
{
public:
    RegularFile() = default;
    bool isSequential() const override { return false; }
};

// Opens a catalogue file for reading, after making sure it is a regular file: a FIFO would
// block the open. Throws FileFailure, FileNotFound only when there is no such file.
void OpenForReading(QFile& file, const FileToRead& source, FileRole role,
                    QIODevice::OpenMode mode = QIODevice::ReadOnly);
// The same for the file of `file`'s own name.
void OpenForReading(QFile& file, FileRole role, QIODevice::OpenMode mode = QIODevice::ReadOnly);

// Throws the failure of a file that is there but may not be read (or, for the installed
// gunsight, written), for `why`.
[[noreturn]] void Refuse(FileRole role, const QString& shown, const QString& why);

// Throws unless `status` is that of a regular file: FileNotFound when nothing is there.
void RequireRegularFile(const FileStatus& status, FileRole role, const QString& shown);
