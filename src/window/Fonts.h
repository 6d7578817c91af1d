#pragma once

// Maps the window's font families ("MS Sans Serif", "Arial") to metric-compatible families
// found on hosts that lack them. Safe to call more than once.
void InstallFontSubstitutes();

class QFont;

// The font of the window and its message boxes, for every text without a font of its own.
QFont WindowFont();
