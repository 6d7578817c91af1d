// Build-time tool: turns the icon's one source, the XPM beside this file, into the PNG that
// desktops show and the ICO that the Windows program file carries.
#include <QCoreApplication>
#include <QFile>
#include <QImage>
#include <QImageWriter>
#include <QTextStream>
#include <QtEndian>

namespace {

void appendLE16(QByteArray& out, quint16 value)
{
    value = qToLittleEndian(value);
    out.append(reinterpret_cast<const char*>(&value), 2);
}

void appendLE32(QByteArray& out, quint32 value)
{
    value = qToLittleEndian(value);
    out.append(reinterpret_cast<const char*>(&value), 4);
}

// A 16-colour (4 bits a pixel) icon with one image, as Windows icons of that kind are stored:
// a directory entry, a bitmap header, the palette, the pixels bottom row first, and an
// all-opaque transparency mask. Qt's own ICO writer only writes 32-bit images.
QByteArray sixteenColourIco(const QImage& icon)
{
    const int size = icon.width();
    const QList<QRgb> palette = icon.colorTable();
    const int maskRowBytes = ((size + 31) / 32) * 4;
    const quint32 imageBytes = 40 + 16 * 4 + size * size / 2 + maskRowBytes * size;

    QByteArray out;
    appendLE16(out, 0); // reserved
    appendLE16(out, 1); // icon
    appendLE16(out, 1); // one image
    out.append(char(size)).append(char(size)).append(char(16)).append(char(0));
    appendLE16(out, 1);  // planes
    appendLE16(out, 4);  // bits a pixel
    appendLE32(out, imageBytes);
    appendLE32(out, 6 + 16);

    appendLE32(out, 40);
    appendLE32(out, size);
    appendLE32(out, size * 2); // the pixels and the mask
    appendLE16(out, 1);
    appendLE16(out, 4);
    for (int i = 0; i < 6; ++i)
        appendLE32(out, 0); // no compression, sizes and colour counts left to the reader
    for (int i = 0; i < 16; ++i) {
        const QRgb c = i < palette.size() ? palette.at(i) : 0;
        out.append(char(qBlue(c))).append(char(qGreen(c))).append(char(qRed(c))).append(char(0));
    }
    for (int y = size - 1; y >= 0; --y)
        for (int x = 0; x < size; x += 2)
            out.append(char((icon.pixelIndex(x, y) << 4) | icon.pixelIndex(x + 1, y)));
    out.append(QByteArray(maskRowBytes * size, '\0'));
    return out;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QTextStream err(stderr);
    if (argc != 4) {
        err << "usage: icon-export ICON.xpm OUT.png OUT.ico\n";
        return 2;
    }
    const QImage icon(QString::fromLocal8Bit(argv[1]));
    if (icon.isNull() || icon.format() != QImage::Format_Indexed8 || icon.colorCount() > 16 ||
        icon.width() != icon.height() || icon.width() % 2 != 0) {
        err << argv[1] << ": not a square icon of at most 16 colours\n";
        return 1;
    }
    QImageWriter png(QString::fromLocal8Bit(argv[2]));
    if (!png.write(icon)) {
        err << argv[2] << ": " << png.errorString() << "\n";
        return 1;
    }
    const QByteArray ico = sixteenColourIco(icon);
    QFile icoFile(QString::fromLocal8Bit(argv[3]));
    if (!icoFile.open(QIODevice::WriteOnly) || icoFile.write(ico) != ico.size() ||
        !icoFile.flush()) {
        err << argv[3] << ": " << icoFile.errorString() << "\n";
        return 1;
    }
    return 0;
}
