#pragma once

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QString>

#include <memory>

// A zip archive read in place with libzip, nothing unpacked to disk: its entries as the central
// directory lists them, and each entry's bytes unpacked up to a bound, so that no entry, however
// much it unpacks to, costs more memory or time than that bound.
struct ZipEntry {
    qint64 index = 0;
    QByteArray rawName; // the name's bytes as the archive holds them
    // The name as an unzipper shows it: UTF-8 where the entry is flagged so (or the name is
    // ASCII), else code page 437, as the zip format says and Windows reads it in the US.
    QString name;
    bool utf8 = true; // flagged UTF-8, or ASCII alone
    bool folder = false;
    bool link = false; // a Unix mode of a symbolic link
    bool encrypted = false;
    int method = 0;      // the compression method's number: 0 stored, 8 deflate
    qint64 declared = 0; // the size the entry declares once unpacked
};

class ZipArchive
{
public:
    ~ZipArchive();
    ZipArchive(const ZipArchive&) = delete;
    ZipArchive& operator=(const ZipArchive&) = delete;

    // Whether `file`, open for reading at its start, begins as a zip archive does (a local
    // file header, or the end of an empty one). Reads four bytes.
    static bool LooksLikeZip(QIODevice& file);
    // Reads the archive's directory through `file`, which it takes; null with the reason when
    // the archive is damaged.
    static std::unique_ptr<ZipArchive> open(std::unique_ptr<QFile> file, QString& reason);

    const QList<ZipEntry>& entries() const { return entries_; }

    // Unpacks `entry` up to `limit` bytes, keeping them in `kept` when it is given; returns how
    // many were unpacked, at most `limit`, or -1 with the reason when unpacking fails.
    qint64 unpack(const ZipEntry& entry, qint64 limit, QByteArray* kept, QString& reason) const;
    // The name of a compression method, for a finding.
    static QString MethodName(int method);

private:
    ZipArchive() = default;

    std::unique_ptr<QFile> file_;
    struct zip* zip_ = nullptr;
    QList<ZipEntry> entries_;
};
