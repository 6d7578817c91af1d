#pragma once

#include <QByteArrayView>
#include <QString>

// Windows-1252, the code page of catalogues made on Windows, decoded from a table of its own:
// Qt knows the code page by name only when built with ICU, and the Qt of the Windows program
// has none, so the host's code page (1251 on a Russian PC, say) would stand in for it.
// The five bytes the code page leaves undefined become the C1 controls of the same value,
// as Windows itself decodes them.
QString DecodeWindows1252(QByteArrayView bytes);

// Whether a character of DecodeWindows1252's result stands for one of those five bytes.
bool IsUndefinedInWindows1252(QChar decoded);
