#pragma once

#include "TestCatalogue.h"

#include <QRgb>

// A small catalogue whose pictures are flat colours, so that a test can tell them apart:
//  countries: RAF, Luftwaffe, Missing (no file), Damaged (last record cut short)
//  RAF: Hurricane 1939 and 1940 with GM2; Spitfire 1940 with " MkII" (leading space),
//       1941 twice (NoPreview first, then GM2)
//  Luftwaffe: Bf 109 1939 with Revi, 1940 with Broken (a preview that is no picture)
namespace Sample
{
inline const QRgb Gm2Colour = qRgb(255, 0, 0);
inline const QRgb MkIIColour = qRgb(0, 255, 0);
inline const QRgb ReviColour = qRgb(0, 0, 255);
inline const QRgb NopicColour = qRgb(128, 128, 128);

void Fill(const TestCatalogue& catalogue);
QByteArray SightContent(const QString& sight);
} // namespace Sample
