#include "Fonts.h"

#include <QFont>
#include <QStringList>

void InstallFontSubstitutes()
{
    static const bool installed = [] {
        // Arial's metrics are matched by Liberation Sans and Arimo; MS Sans Serif is close to
        // Microsoft Sans Serif and, failing that, to the same Arial-like families.
        const QStringList arialLike = {QStringLiteral("Liberation Sans"), QStringLiteral("Arimo"),
                                       QStringLiteral("Nimbus Sans"), QStringLiteral("Helvetica")};
        QFont::insertSubstitutions(QStringLiteral("MS Sans Serif"),
                                   QStringList{QStringLiteral("Microsoft Sans Serif")} + arialLike);
        QFont::insertSubstitutions(QStringLiteral("Arial"), arialLike);
        return true;
    }();
    Q_UNUSED(installed);
}

QFont WindowFont()
{
    InstallFontSubstitutes();
    QFont font(QStringLiteral("MS Sans Serif"));
    font.setPointSizeF(8.25);
    return font;
}
