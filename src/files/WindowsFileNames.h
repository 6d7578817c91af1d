#pragma once

#include <QChar>

// Whether Windows allows `c` in a file name: no control character (below U+0020) and none of
// < > : " | ? *. On every system, since catalogues are made there and shared: Windows' own
// lookup refuses a name holding another, and the checker warns of one that only other systems
// take.
bool WindowsFileNamesMayHold(QChar c);
