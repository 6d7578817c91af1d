/*
 * Makes pictures in memory, whole and damaged, and tells how two readers judge them. Samples are
 * laid out byte by byte, saved by Qt or cut from what Qt saved, and each is listed with the state
 * expected of it. WindowReading sorts by the exception the window's reader throws, while
 * CheckerVerdict builds a throwaway catalogue around the bytes and sorts by the text of the
 * findings. Both answer in PictureState, so their answers can be compared with the list and with
 * each other.
 */
#include "PictureSamples.h"

#include "CatalogueCheck.h"
#include "FileFailure.h"
#include "PreviewPicture.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QtEndian>

namespace
{

QByteArray le16(quint16 value)
{
    QByteArray bytes(2, '\0');
    qToLittleEndian(value, bytes.data());
    return bytes;
}

QByteArray le32(quint32 value)
{
    QByteArray bytes(4, '\0');
    qToLittleEndian(value, bytes.data());
    return bytes;
}

// The numbers are the bitmap format's own and go into the header as they are; BitFields also needs
// its three masks behind the header.
enum Compression : quint32 { Rgb = 0, Rle8 = 1, Rle4 = 2, BitFields = 3 };

// A bitmap two pixels square, built byte by byte: an info header of 40 bytes, or the OS/2
// header of 12, whose palette has three bytes an entry instead of four and every colour the
// depth allows.
QByteArray Bitmap(int infoSize, quint16 bits, quint32 compression, int colours,
                  const QByteArray& pixels, const QByteArray& masks = {})
{
    QByteArray info;
    if (infoSize == 12) {
        info = le32(12) + le16(2) + le16(2) + le16(1) + le16(bits);
    } else {
        // The size field stays 40 even with masks, which follow as 12 bytes of their own.
        info = le32(40) + le32(2) + le32(2) + le16(1) + le16(bits) + le32(compression) +
               le32(pixels.size()) + le32(2835) + le32(2835) + le32(colours) + le32(0) + masks;
    }
    QByteArray palette;
    for (int i = 0; i < colours; ++i) {
        // The length is given because a plain string would end at the first zero byte.
        palette += i == 0 ? QByteArray("\x00\x00\xFF", 3) : QByteArray("\x00\xFF\x00", 3);
        if (infoSize != 12)
            palette += '\0';
    }
    // The file header takes 14 bytes. With two colours of four bytes the pixels begin at 14 + 40 +
    // 8 = 62, and 8 bytes of them make a file of 70.
    const quint32 pixelsAt = 14 + info.size() + palette.size();
    return "BM" + le32(pixelsAt + pixels.size()) + le32(0) + le32(pixelsAt) + info + palette +
           pixels;
}

// A GIF of one pixel: the smallest LZW stream, a clear code, colour 0 and the end code.
QByteArray Gif()
{
    return QByteArray("GIF89a\x01\x00\x01\x00\x80\x00\x00"    // screen, a table of two colours
                      "\xFF\x00\x00\x00\x00\xFF"              // red and blue
                      ",\x00\x00\x00\x00\x01\x00\x01\x00\x00" // the image, no table of its own
                      "\x02\x02\x44\x01\x00;",
                      35);
}

// The fixed start makes the bytes the same on each run. The state wraps at 32 bits: it goes from 1
// to 1103527590 (0x41C67EA6), so the first byte is 0x41. The top byte is taken because the low
// bits of such a generator repeat after short cycles.
QByteArray Garbage()
{
    QByteArray bytes;
    quint32 state = 1;
    for (int i = 0; i < 600; ++i) {
        state = state * 1103515245 + 12345;
        bytes += char(state >> 24);
    }
    return bytes;
}

} // namespace

QByteArray SavedPicture(const char* format, QImage::Format pixels)
{
    QImage picture(8, 8, pixels);
    // In this format fill takes an index into the table, so the table comes first; index 1 makes
    // this picture blue.
    if (picture.format() == QImage::Format_Indexed8) {
        picture.setColorTable({qRgb(255, 0, 0), qRgb(0, 0, 255)});
        picture.fill(1);
    } else {
        picture.fill(Qt::red);
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!picture.save(&buffer, format))
        qFatal("cannot make a %s picture", format);
    return bytes;
}

QList<PictureSample> PictureSamples()
{
    using enum PictureState;
    const QByteArray saved = SavedPicture("BMP");
    const QByteArray png = SavedPicture("PNG");
    const QByteArray jpeg = SavedPicture("JPEG");
    // Bitmap rows are padded to four bytes: two pixels of 24 bits take 6 bytes and fill 8, so two
    // rows make 16.
    const QByteArray twoRows1 = QByteArray("\x40\0\0\0\x80\0\0\0", 8);
    const QByteArray twoRows4 = QByteArray("\x01\0\0\0\x10\0\0\0", 8);
    const QByteArray twoRows8 = QByteArray("\x00\x01\0\0\x01\x00\0\0", 8);
    const QByteArray twoRows24 = QByteArray("\x00\x00\xFF\x00\xFF\x00\0\0"
                                            "\x00\xFF\x00\x00\x00\xFF\0\0",
                                            16);
    const QByteArray twoRows32 = QByteArray("\x00\x00\xFF\0\x00\xFF\x00\0"
                                            "\x00\xFF\x00\0\x00\x00\xFF\0",
                                            16);
    const QByteArray masks565 = le32(0xF800) + le32(0x07E0) + le32(0x001F);
    const QByteArray masks888 = le32(0xFF0000) + le32(0xFF00) + le32(0xFF);
    // The header's layout places the damage: 20 bytes end 6 into the info header, and the width
    // sits at 18, after 14 bytes of file header and 4 of size. A bitmap cut in its pixels still
    // counts as Readable, unlike a cut PNG or JPEG.
    return {
        {"bitmap saved by Qt", saved, Readable},
        {"bitmap of 1 bit saved by Qt", SavedPicture("BMP", QImage::Format_Mono), Readable},
        {"bitmap of 8 bits saved by Qt", SavedPicture("BMP", QImage::Format_Indexed8), Readable},
        {"bitmap of 1 bit", Bitmap(40, 1, Rgb, 2, twoRows1), Readable},
        {"bitmap of 4 bits", Bitmap(40, 4, Rgb, 2, twoRows4), Readable},
        {"bitmap of 8 bits", Bitmap(40, 8, Rgb, 2, twoRows8), Readable},
        {"bitmap of 16 bits",
         Bitmap(40, 16, Rgb, 0, QByteArray("\x00\x7C\xE0\x03\xE0\x03\x00\x7C", 8)), Readable},
        {"bitmap of 24 bits", Bitmap(40, 24, Rgb, 0, twoRows24), Readable},
        {"bitmap of 32 bits", Bitmap(40, 32, Rgb, 0, twoRows32), Readable},
        {"bitmap of 4 bits, RLE4",
         Bitmap(40, 4, Rle4, 2, QByteArray("\x02\x01\x00\x00\x02\x10\x00\x00\x00\x01", 10)),
         Readable},
        {"bitmap of 8 bits, RLE8",
         Bitmap(40, 8, Rle8, 2, QByteArray("\x02\x01\x00\x00\x02\x00\x00\x00\x00\x01", 10)),
         Readable},
        {"bitmap of 16 bits, bitfields",
         Bitmap(40, 16, BitFields, 0, QByteArray("\x00\xF8\xE0\x07\xE0\x07\x00\xF8", 8), masks565),
         Readable},
        {"bitmap of 32 bits, bitfields", Bitmap(40, 32, BitFields, 0, twoRows32, masks888),
         Readable},
        {"bitmap with the OS/2 header, 8 bits", Bitmap(12, 8, Rgb, 256, twoRows8), Readable},
        {"bitmap with the OS/2 header, 24 bits", Bitmap(12, 24, Rgb, 0, twoRows24), Readable},
        {"PNG", png, Readable},
        {"JPEG", jpeg, Readable},
        {"GIF", Gif(), Readable},
        {"bitmap cut off in its pixels", saved.left(saved.size() / 2), Readable},
        {"bitmap cut off in its header", saved.left(20), Unreadable},
        {"PNG cut off", png.left(png.size() / 2), Unreadable},
        {"JPEG cut off", jpeg.left(jpeg.size() / 2), Unreadable},
        {"bitmap of no width", QByteArray(saved).replace(18, 4, QByteArray(4, '\0')), Unreadable},
        {"bitmap of 7 bits", QByteArray(saved).replace(28, 2, "\x07\x00"), Unreadable},
        {"text", QByteArray("BM this is not a picture"), Unreadable},
        {"garbage", Garbage(), Unreadable},
        {"empty file", QByteArray(""), Unreadable},
        {"no file", QByteArray(), Missing},
    };
}

// The picture itself is dropped, since only a throw matters here. Exceptions other than
// FileFailure pass on to the caller.
PictureState WindowReading(const QString& path)
{
    try {
        ReadPreviewPicture(FileToRead::givenPath(path), FileRole::Preview);
        return PictureState::Readable;
    } catch (const FileFailure& failure) {
        return failure.isFileNotFound() ? PictureState::Missing : PictureState::Unreadable;
    }
}

PictureState CheckerVerdict(const QByteArray& content)
{
    QTemporaryDir folder;
    if (!folder.isValid() || !QDir(folder.path()).mkdir(QStringLiteral("Sights")))
        qFatal("no scratch folder for a catalogue");
    const auto write = [&](const QString& name, const QByteArray& bytes) {
        QFile file(folder.filePath(name));
        // Writes are buffered, so a full disk may show only at the flush.
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.flush())
            qFatal("cannot write %s", qPrintable(file.fileName()));
    };
    // The one record agrees with both lists and has its sight file, so that only the preview
    // varies between calls.
    write(QStringLiteral("countries.txt"), "RAF\r\n");
    write(QStringLiteral("years.txt"), "1940\r\n");
    write(QStringLiteral("RAF.txt"), "Spitfire,1940,GM2\r\n");
    write(QStringLiteral("Sights/GM2.spt"), "SPT");
    write(QStringLiteral("Nopic.bmp"), SavedPicture("BMP"));
    // Tests for null, not for empty: empty content must still become a file of no bytes.
    if (!content.isNull())
        write(QStringLiteral("Sights/GM2.bmp"), content);
    const CheckResult result = CheckCatalogue(folder.path());
    // The first finding about the preview decides. These beginnings must follow the checker's
    // wording, since a finding that matches neither is passed over and leaves the verdict
    // Readable.
    for (const Finding& finding : result.findings.kept()) {
        if (finding.text.startsWith(QStringLiteral("sight \"GM2\" has no preview ")))
            return PictureState::Missing;
        if (finding.text.startsWith(QStringLiteral("the preview \"Sights/GM2.bmp\" of sight ")))
            return PictureState::Unreadable;
    }
    return PictureState::Readable;
}
