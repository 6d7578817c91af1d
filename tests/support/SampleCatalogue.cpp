/*
 * Writes a small fixed catalogue of lists, previews and sight files through the given
 * TestCatalogue, and computes the sight bytes separately so that a test can compare an installed
 * file with them.
 */
#include "SampleCatalogue.h"

namespace Sample
{

QByteArray SightContent(const QString& sight)
{
    // Bytes that a text-mode copy would change: CR, LF, NUL and the DOS end-of-file mark.
    static const char awkward[] = "\r\n\n\0\x1A\r\xFF end";
    // The size keeps the NUL in the middle and drops only the literal's terminator; the name in
    // front makes each sight's content differ.
    return "SPT " + sight.toUtf8() + QByteArray(awkward, sizeof awkward - 1);
}

void Fill(const TestCatalogue& c)
{
    c.write(QStringLiteral("countries.txt"), "RAF\r\nLuftwaffe\r\nMissing\r\nDamaged\r\n");
    c.write(QStringLiteral("years.txt"), "1939\r\n1940\r\n1941\r\n");
    c.write(QStringLiteral("RAF.txt"), "Hurricane,1939,GM2\r\n"
                                       "Hurricane,1940,GM2\r\n"
                                       "Spitfire,1940,\" MkII\"\r\n"
                                       "Spitfire,1941,NoPreview\r\n"
                                       "Spitfire,1941,GM2\r\n");
    c.write(QStringLiteral("Luftwaffe.txt"), "Bf 109,1939,Revi\r\nBf 109,1940,Broken\r\n");
    c.write(QStringLiteral("Damaged.txt"), "Bf 110,1939,Revi\r\nJu 87,1940\r\n");
    c.writePicture(QStringLiteral("Nopic.bmp"), NopicColour);
    c.writePicture(QStringLiteral("Sights/GM2.bmp"), Gm2Colour);
    c.writePicture(QStringLiteral("Sights/MkII.bmp"), MkIIColour);
    c.writePicture(QStringLiteral("Sights/Revi.bmp"), ReviColour);
    c.write(QStringLiteral("Sights/Broken.bmp"), "BM this is not a picture");
    // NoPreview gets a sight file here though no picture was written for it, and MkII is named
    // without the space its record has.
    for (const char* sight : {"GM2", "MkII", "Revi", "Broken", "NoPreview"})
        c.write(QStringLiteral("Sights/%1.spt").arg(QLatin1String(sight)),
                SightContent(QLatin1String(sight)));
}

} // namespace Sample
