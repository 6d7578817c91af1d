#pragma once

#include <QByteArray>
#include <QString>

// The two OEM code pages in which Windows' own unzipper shows a zip entry's name that has no
// UTF-8 flag: 437 (the United States) and 850 (Western Europe). Qt's decoders lack them on some
// systems, so their upper halves are tables here; the lower half is ASCII in both.
QString DecodeCodePage437(const QByteArray& bytes);
QString DecodeCodePage850(const QByteArray& bytes);
