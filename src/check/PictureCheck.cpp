#include "PictureCheck.h"

#include <QFile>
#include <QFileInfo>

namespace
{

quint32 le32(const uchar* p)
{
    return quint32(p[0]) | quint32(p[1]) << 8 | quint32(p[2]) << 16 | quint32(p[3]) << 24;
}

quint16 le16(const uchar* p)
{
    return quint16(p[0] | p[1] << 8);
}

enum Compression : quint32 { Rgb = 0, Rle8 = 1, Rle4 = 2, BitFields = 3 };

bool isBitmap(const QByteArray& head, qint64 fileSize)
{
    constexpr int FileHeader = 14;
    if (head.size() < FileHeader + 12 || !head.startsWith("BM"))
        return false;
    const auto* p = reinterpret_cast<const uchar*>(head.constData());
    const quint32 pixelsAt = le32(p + 10);
    const quint32 infoSize = le32(p + FileHeader);
    const uchar* info = p + FileHeader;

    qint64 width = 0;
    qint64 height = 0;
    quint16 planes = 0;
    quint16 bits = 0;
    quint32 compression = Rgb;
    if (infoSize == 12) { // the OS/2 core header
        width = le16(info + 4);
        height = qint16(le16(info + 6));
        planes = le16(info + 8);
        bits = le16(info + 10);
    } else if (infoSize == 40 || infoSize == 52 || infoSize == 56 || infoSize == 64 ||
               infoSize == 108 || infoSize == 124) {
        if (head.size() < FileHeader + 40)
            return false;
        width = qint32(le32(info + 4));
        height = qint32(le32(info + 8));
        planes = le16(info + 12);
        bits = le16(info + 14);
        compression = le32(info + 16);
    } else {
        return false;
    }
    if (planes != 1 || width <= 0 || height == 0 || width > 32767 || qAbs(height) > 32767)
        return false;
    const bool depthFits =
        bits == 1 || bits == 4 || bits == 8 || bits == 16 || bits == 24 || bits == 32;
    const bool compressionFits = compression == Rgb || (bits == 8 && compression == Rle8) ||
                                 (bits == 4 && compression == Rle4) ||
                                 ((bits == 16 || bits == 32) && compression == BitFields);
    if (!depthFits || !compressionFits || pixelsAt < FileHeader + infoSize || pixelsAt > fileSize)
        return false;
    // Qt's reader shows a bitmap cut off among its pixels as far as it goes.
    return true;
}

} // namespace

PictureState CheckPicture(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QFileInfo::exists(path) ? PictureState::Unreadable : PictureState::Missing;
    const QByteArray head = file.read(14 + 124);
    if (isBitmap(head, file.size()) || head.startsWith("\x89PNG\r\n\x1A\n") ||
        head.startsWith("\xFF\xD8\xFF") || head.startsWith("GIF87a") || head.startsWith("GIF89a"))
        return PictureState::Readable;
    return PictureState::Unreadable;
}
