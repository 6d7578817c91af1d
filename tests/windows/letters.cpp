// Every letter and digit leaves ink in every font of the window. GDI under Wine draws some
// glyphs partly outside the black box it reports for them (Liberation Sans at 11 pixels, whose
// gasp table turns grey off there: the capital I lands one pixel left of its box); a font engine
// that cuts each glyph to that box loses them.
#include "Form1.h"

#include <QApplication>
#include <QFontInfo>
#include <QImage>
#include <QPainter>

#include <cstdio>

namespace
{

bool leavesInk(const QFont& font, QChar letter)
{
    QImage image(48, 48, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setFont(font);
    painter.setPen(Qt::black);
    painter.drawText(image.rect(), Qt::AlignCenter, QString(letter));
    painter.end();
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qGray(image.pixel(x, y)) < 160)
                return true;
    return false;
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    Form1 form; // never shown: only its fonts are wanted
    QList<QFont> fonts{form.font()};
    for (const QWidget* control : form.findChildren<QWidget*>())
        if (!fonts.contains(control->font()))
            fonts.append(control->font());

    const QString letters =
        QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789");
    int missing = 0;
    for (const QFont& font : fonts) {
        const QFontInfo drawn(font);
        for (const QChar letter : letters) {
            if (leavesInk(font, letter))
                continue;
            ++missing;
            std::printf("FAIL: \"%c\" is not drawn in %s (%s, %d px%s%s)\n", letter.toLatin1(),
                        qPrintable(font.family()), qPrintable(drawn.family()), drawn.pixelSize(),
                        drawn.bold() ? ", bold" : "", drawn.italic() ? ", italic" : "");
        }
    }
    if (missing == 0)
        std::printf("PASS: %lld letters in %lld fonts\n", static_cast<long long>(letters.size()),
                    static_cast<long long>(fonts.size()));
    std::fflush(stdout);
    return missing == 0 ? 0 : 1;
}
