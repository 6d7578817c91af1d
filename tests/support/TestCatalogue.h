#pragma once

#include <QByteArray>
#include <QRgb>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

// A scratch simulator folder with a catalogue folder "tool" inside it; while it exists the
// catalogue folder is the working folder, as when the program is started from its shortcut.
class TestCatalogue
{
public:
    TestCatalogue();
    ~TestCatalogue();
    TestCatalogue(const TestCatalogue&) = delete;
    TestCatalogue& operator=(const TestCatalogue&) = delete;

    QString simFolder() const;
    QString dataFolder() const;
    // Writes a file below the catalogue folder, creating its folders; returns its path.
    QString write(const QString& relativePath, const QByteArray& content) const;
    void remove(const QString& relativePath) const;
    // Writes a picture of one flat colour, so that a test can tell which picture is shown.
    QString writePicture(const QString& relativePath, QRgb colour) const;
    // The file the program installs into the simulator's folder.
    QString gunsightTarget() const;
    // Every entry of the simulator's folder except the catalogue folder.
    QStringList simFolderEntries() const;

private:
    QTemporaryDir root_;
    QString previousWorkingFolder_;
};

// Writes a file or fails the test: a test's fixture that silently failed to appear would make
// the test check something else.
void WriteFileOrFail(const QString& path, const QByteArray& content);

// Writes the smallest whole catalogue into the folder: the one country "RAF", the one year
// "1940" and its one record, the Spitfire of 1940 with the sight, whose Sights/<sight>.spt holds
// the bytes given. No picture: each test adds those its fault needs.
void WriteOneSightCatalogue(const QString& folder, const QString& sight,
                            const QByteArray& sightBytes);

// The names, sorted, for a comparison that the order of a listing does not sway.
inline QStringList Sorted(QStringList names)
{
    names.sort();
    return names;
}

// A folder's entries, hidden ones and links too, in the order of their bytes.
QStringList FolderEntries(const QString& folder);

// Bytes of every value, the same for the same seed: a sight or gunsight no fault can pass off
// as another.
QByteArray Noise(qsizetype size, quint32 seed);
