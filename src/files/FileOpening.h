#pragma once

#include "FileFailure.h"
#include "FileLookup.h"
#include "OpenFolder.h"

#include <QByteArray>
#include <QFile>
#include <QIODevice>
#include <QString>

#include <memory>

// The file a reader opens: a file the lookup found, already open, or, named so at the call, a
// path given to the program or a test (not named by a catalogue), opened when it is read.
class FileToRead
{
public:
    FileToRead(const FoundFile& found)
        : path_(found.path), opened_(found.file), entryBytes_(found.entryBytes)
    {
    }
    // A path that is read without the lookup's rules on links, NULs and "..": only for a path
    // that a user or a test gives, never for a name a catalogue gives, which FoundFile is for.
    static FileToRead givenPath(const QString& path) { return FileToRead(path); }

    const QString& path() const { return path_; }
    // The descriptor the lookup opened and looked at; null for a given path.
    const std::shared_ptr<OpenedFile>& opened() const { return opened_; }
    // The bytes of an archive's entry, read up to its bound; null for a file on disk.
    const std::shared_ptr<const QByteArray>& entryBytes() const { return entryBytes_; }

private:
    explicit FileToRead(const QString& path) : path_(path) {}

    QString path_;
    std::shared_ptr<OpenedFile> opened_;
    std::shared_ptr<const QByteArray> entryBytes_;
};

// A file opened by OpenForReading, so known to be a regular file: Qt need not ask the system on
// the first read whether it may seek in it.
class RegularFile : public QFile
{
public:
    RegularFile() = default;
    bool isSequential() const override { return false; }
};

// Opens `file` for reading from the start, on the descriptor the lookup opened, or on the given
// path, looked at first and opened only if it is a regular file (OpenGivenFile).
// Opened on a descriptor, `file` has no name (Qt clears it): messages name `source.path()`.
// Throws FileFailure, FileNotFound only when there is no such file.
void OpenForReading(QFile& file, const FileToRead& source, FileRole role,
                    QIODevice::OpenMode mode = QIODevice::ReadOnly);

// The device a reader reads `source` through: an archive entry's bytes as they were read out of
// the archive, else the file opened as OpenForReading opens it. Throws as OpenForReading does.
std::unique_ptr<QIODevice> OpenDeviceForReading(const FileToRead& source, FileRole role,
                                                QIODevice::OpenMode mode = QIODevice::ReadOnly);

// Throws the failure of a file that is there but may not be read (or, for the installed
// gunsight, written), for `why`.
[[noreturn]] void Refuse(FileRole role, const QString& shown, const QString& why);

// Throws the failure that `entry`, what stood where a regular file was looked for, comes to.
[[noreturn]] void RefuseEntry(const FolderEntry& entry, FileRole role, const QString& shown);
