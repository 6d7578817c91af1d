#pragma once

// Maps the window's font families ("MS Sans Serif", "Arial") to metric-compatible families
// found on hosts that lack them. Safe to call more than once.
void InstallFontSubstitutes();
