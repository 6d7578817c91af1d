/*
 * Builds scratch catalogues on disk for tests and lists what a folder holds afterwards. A
 * TestCatalogue owns a temporary folder and moves the process's working folder into its "tool"
 * folder, which is state the whole process shares, so two that overlap must end in reverse order.
 * Fixtures that cannot be written throw std::runtime_error.
 */
#include "TestCatalogue.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QRandomGenerator>

#include <stdexcept>

void WriteFileOrFail(const QString& path, const QByteArray& content)
{
    // The result can be ignored: without its folder the file fails to open below.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size())
        throw std::runtime_error("cannot write test fixture " + path.toStdString());
}

TestCatalogue::TestCatalogue() : previousWorkingFolder_(QDir::currentPath())
{
    // The working folder changes last, so a failure leaves it as it was. The destructor does not
    // run after a throw here, but root_ still removes its folder.
    if (!root_.isValid() || !QDir(root_.path()).mkdir(QStringLiteral("tool")) ||
        !QDir::setCurrent(dataFolder()))
        throw std::runtime_error("cannot set up a scratch catalogue folder");
}

TestCatalogue::~TestCatalogue()
{
    // This runs before root_ is destroyed, so the process has left the folder by the time it is
    // deleted.
    QDir::setCurrent(previousWorkingFolder_);
}

QString TestCatalogue::simFolder() const
{
    return root_.path();
}

QString TestCatalogue::dataFolder() const
{
    return root_.path() + QStringLiteral("/tool");
}

QString TestCatalogue::write(const QString& relativePath, const QByteArray& content) const
{
    const QString path = dataFolder() + u'/' + relativePath;
    WriteFileOrFail(path, content);
    return path;
}

void TestCatalogue::remove(const QString& relativePath) const
{
    QFile::remove(dataFolder() + u'/' + relativePath);
}

QString TestCatalogue::writePicture(const QString& relativePath, QRgb colour) const
{
    const QString path = dataFolder() + u'/' + relativePath;
    QDir().mkpath(QFileInfo(path).absolutePath());
    QImage picture(16, 16, QImage::Format_RGB32);
    picture.fill(colour);
    // The format is named so that the path's ending does not choose it.
    if (!picture.save(path, "BMP"))
        throw std::runtime_error("cannot write test picture " + path.toStdString());
    return path;
}

QString TestCatalogue::gunsightTarget() const
{
    return simFolder() + QStringLiteral("/gunsight.spt");
}

QStringList TestCatalogue::simFolderEntries() const
{
    // Hidden and system entries count too, so that leftovers such as dot files or broken links
    // show up.
    QStringList entries =
        QDir(simFolder())
            .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
    entries.removeOne(QStringLiteral("tool"));
    return entries;
}

void WriteOneSightCatalogue(const QString& folder, const QString& sight,
                            const QByteArray& sightBytes)
{
    WriteFileOrFail(folder + QStringLiteral("/countries.txt"), "RAF\r\n");
    WriteFileOrFail(folder + QStringLiteral("/years.txt"), "1940\r\n");
    // For the sight GM2 the record reads "Spitfire,1940,GM2".
    WriteFileOrFail(folder + QStringLiteral("/RAF.txt"),
                    "Spitfire,1940," + sight.toUtf8() + "\r\n");
    WriteFileOrFail(folder + QStringLiteral("/Sights/") + sight + QStringLiteral(".spt"),
                    sightBytes);
}

QStringList FolderEntries(const QString& folder)
{
    return QDir(folder).entryList(
        QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System, QDir::Name);
}

QByteArray Noise(qsizetype size, quint32 seed)
{
    // Left unset because the loop overwrites every byte, each with a value from 0 to 255.
    QByteArray bytes(size, Qt::Uninitialized);
    QRandomGenerator generator(seed);
    for (char& byte : bytes)
        byte = char(generator.bounded(256));
    return bytes;
}
