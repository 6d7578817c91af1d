#pragma once

#include <QRect>

// The window's measures are given in twips, 1/1440 inch: 15 twips to a pixel at 96 dpi. Qt's
// logical pixels are 96-dpi pixels, scaled by Qt on denser screens.
constexpr int Twips(int twips)
{
    return (twips + 7) / 15;
}

constexpr QRect TwipsRect(int left, int top, int width, int height)
{
    return QRect(Twips(left), Twips(top), Twips(width), Twips(height));
}
