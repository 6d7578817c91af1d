// Writes the demo catalogue: list files, country files, stand-in sight files, and preview
// pictures drawn pixel by pixel (no font or antialiasing, so the output is the same on every
// machine). Usage: zrv_demo_generator FOLDER
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QStringDecoder>
#include <QStringEncoder>
#include <QTextStream>

#include <cmath>
#include <functional>
#include <vector>

namespace
{

// One sight on one fighter over a span of years, both ends included. The sight is spelled as in
// Sights, because that name becomes the name of its files.
struct Record {
    const char* fighter;
    int firstYear;
    int lastYear;
    const char* sight;
};

// The name serves twice: as a line of countries.txt and, with .txt added, as the name of the file
// holding the records.
struct AirForce {
    QString name;
    std::vector<Record> records; // one fighter's records stay together
};

// A reticle: rings, a cross with a gap around the centre, a centre dot, and tick marks.
struct Reticle {
    QRgb colour;
    std::vector<double> rings; // radii, in pixels of a 128 x 128 picture
    int crossGap;              // 0: no cross
    int crossLength;           // from the centre; 64 reaches the edge
    bool centreDot;
    int ticks; // tick marks on the innermost ring's horizontal line
};

// Without a preview only the .spt file is written and the reticle is not used, as for "OPL RX 39",
// which shows a sight that has no picture.
struct Sight {
    const char* name;
    bool hasPreview;
    Reticle reticle;
};

const QRgb Amber = qRgb(255, 170, 0);
const QRgb Red = qRgb(255, 60, 40);
const QRgb Green = qRgb(90, 255, 90);
const QRgb Yellow = qRgb(255, 255, 0);

// Each inner list follows the order of Reticle: colour, rings, gap, length, dot, ticks. "Revi
// C12C" thus has one ring of radius 36, a cross from 4 to 60 pixels, no dot and 4 ticks.
const std::vector<Sight> Sights = {
    {"GM2 Reflector", true, {Red, {40}, 6, 64, false, 0}},
    {"Mk II Reflector", true, {Red, {40, 20}, 6, 40, true, 0}},
    {"Gyro Mk II", true, {Amber, {44}, 0, 0, true, 6}},
    {"Revi C12C", true, {Amber, {36}, 4, 60, false, 4}},
    {"Revi C12D", true, {Amber, {36, 18}, 4, 36, true, 4}},
    {"Revi 16B", true, {Amber, {48, 30}, 0, 0, true, 8}},
    {"N-3B", true, {Green, {42}, 3, 42, true, 0}},
    {"K-14", true, {Green, {46}, 0, 0, true, 0}},
    {"Baille-Lemaire GH38", true, {Yellow, {30}, 8, 52, false, 2}},
    {"OPL RX 39", false, {}},
};

// The order here is the order of the lines in the files. "Mustang, P-51D" holds a comma and so
// needs the quotes that field() adds: its line for 1944 reads "Mustang, P-51D",1944,N-3B.
const std::vector<AirForce> AirForces = {
    {QStringLiteral("RAF"),
     {{"Hurricane Mk I", 1939, 1941, "GM2 Reflector"},
      {"Spitfire Mk I", 1939, 1940, "GM2 Reflector"},
      {"Spitfire Mk V", 1941, 1941, "GM2 Reflector"},
      {"Spitfire Mk V", 1942, 1943, "Mk II Reflector"},
      {"Spitfire Mk IX", 1942, 1943, "Mk II Reflector"},
      {"Spitfire Mk IX", 1944, 1945, "Gyro Mk II"},
      {"Typhoon Mk IB", 1942, 1945, "Mk II Reflector"}}},
    {QStringLiteral("Luftwaffe"),
     {{"Bf 109 E", 1939, 1941, "Revi C12C"},
      {"Bf 110 C", 1939, 1941, "Revi C12C"},
      {"Bf 109 G", 1942, 1943, "Revi C12D"},
      {"Bf 109 G", 1944, 1945, "Revi 16B"},
      {"Fw 190 A", 1941, 1943, "Revi C12D"},
      {"Fw 190 A", 1944, 1945, "Revi 16B"},
      {"Me 262 A", 1944, 1945, "Revi 16B"}}},
    {QStringLiteral("USAAF"),
     {{"P-38 Lightning", 1942, 1945, "N-3B"},
      {"P-47 Thunderbolt", 1943, 1944, "N-3B"},
      {"P-47 Thunderbolt", 1945, 1945, "K-14"},
      {"Mustang, P-51D", 1944, 1944, "N-3B"},
      {"Mustang, P-51D", 1945, 1945, "K-14"}}},
    {QStringLiteral("Armée de l'Air"),
     {{"Morane-Saulnier MS.406", 1939, 1940, "OPL RX 39"},
      {"Curtiss H-75", 1939, 1940, "Baille-Lemaire GH38"},
      {"Dewoitine D.520", 1940, 1940, "Baille-Lemaire GH38"},
      {"Spitfire Mk IX", 1944, 1945, "Gyro Mk II"}}},
};

// Catalogues are made on Windows: Windows-1252 text with CR LF line ends.
QByteArray windowsText(const QStringList& lines)
{
    QStringEncoder encoder("windows-1252");
    QByteArray text;
    for (const QString& line : lines)
        text += QByteArray(encoder.encode(line)) + "\r\n";
    return text;
}

// A field as a catalogue author writes it: in quotes only when it holds a comma.
QString field(const QString& text)
{
    return text.contains(u',') ? u'"' + text + u'"' : text;
}

// Tests every pixel against each shape by its distance from the centre. The shapes share one
// colour, so the order of the tests does not matter.
QImage drawReticle(const Reticle& r)
{
    constexpr int Size = 128;
    // 63.5, between pixels 63 and 64, which keeps the picture symmetrical. Distances along an axis
    // are therefore 0.5, 1.5 and so on: a test for less than 1 takes two rows, and the centre dot
    // below comes out as a block of 4 x 4 pixels.
    constexpr double Centre = (Size - 1) / 2.0;
    QImage image(Size, Size, QImage::Format_RGB32);
    for (int y = 0; y < Size; ++y)
        for (int x = 0; x < Size; ++x) {
            const double dx = x - Centre, dy = y - Centre;
            const double d = std::hypot(dx, dy);
            bool on = false;
            for (double radius : r.rings)
                on = on || std::abs(d - radius) < 1.0;
            const double ax = std::abs(dx), ay = std::abs(dy);
            if (r.crossGap > 0) {
                on = on || (ay < 1 && ax > r.crossGap && ax <= r.crossLength);
                on = on || (ax < 1 && ay > r.crossGap && ay <= r.crossLength);
            }
            on = on || (r.centreDot && d < 2.2);
            if (r.ticks > 0 && !r.rings.empty()) {
                // The spacing comes from the first radius listed. For rings 36 and 18 with 4 ticks
                // it is 36 / 5 = 7.2, giving ticks at 7.2, 14.4, 21.6 and 28.8 on both sides.
                // Dividing by one more than the number keeps the last tick inside that ring. Each
                // tick covers three rows above and three below the horizontal line, not the line
                // itself.
                const double spacing = r.rings.front() / (r.ticks + 1);
                for (int t = 1; t <= r.ticks; ++t)
                    on = on || (std::abs(ax - t * spacing) < 0.8 && ay < 4 && ay >= 1);
            }
            // A dark sky, a shade lighter towards the top.
            const int sky = 24 + (Size - y) / 8;
            // The integer division gives a sky of 40 in the top row and 24 in the bottom one, that
            // is from (20, 20, 40) down to (12, 12, 24).
            image.setPixel(x, y, on ? r.colour : qRgb(sky / 2, sky / 2, sky));
        }
    return image;
}

// A light grey square with a darker border of 4 pixels and both diagonals, which main saves as
// Nopic.bmp.
QImage drawPlaceholder()
{
    constexpr int Size = 128;
    QImage image(Size, Size, QImage::Format_RGB32);
    for (int y = 0; y < Size; ++y)
        for (int x = 0; x < Size; ++x) {
            const bool edge = x < 4 || y < 4 || x >= Size - 4 || y >= Size - 4;
            const bool cross = std::abs(x - y) < 3 || std::abs(x + y - (Size - 1)) < 3;
            image.setPixel(x, y, edge || cross ? qRgb(128, 128, 128) : qRgb(224, 224, 224));
        }
    return image;
}

// Replaces a file that is already there. Comparing the count with the size treats a partial write
// as a failure too; the reason goes to stderr and the caller goes on with the other files.
bool writeFile(const QString& path, const QByteArray& content)
{
    QFile file(path);
    if (file.open(QIODevice::WriteOnly) && file.write(content) == content.size())
        return true;
    QTextStream(stderr) << path << ": " << file.errorString() << "\n";
    return false;
}

// The format is named outright instead of being left to the file's suffix. save() tells only
// whether it worked, so the message can give no reason.
bool writePicture(const QString& path, const QImage& image)
{
    if (image.save(path, "BMP"))
        return true;
    QTextStream(stderr) << path << ": cannot write the picture\n";
    return false;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 2) {
        QTextStream(stderr) << "usage: zrv_demo_generator FOLDER\n";
        return 2;
    }
    const QDir out(QString::fromLocal8Bit(argv[1]));
    // Creates FOLDER as well when it is missing, and succeeds if both exist. It has to come before
    // any writing, since QFile creates no folders.
    if (!out.mkpath(QStringLiteral("Sights")))
        return 1;

    bool ok = true;
    QStringList countries;
    for (const AirForce& force : AirForces) {
        countries << field(force.name);
        QStringList records;
        // A span becomes one line for each year: "Spitfire Mk V" from 1942 to 1943 gives two lines
        // with the same sight.
        for (const Record& record : force.records)
            for (int year = record.firstYear; year <= record.lastYear; ++year)
                records << QStringLiteral("%1,%2,%3")
                               .arg(field(QString::fromUtf8(record.fighter)))
                               .arg(year)
                               .arg(field(QString::fromUtf8(record.sight)));
        // The write stands to the left of &&, here and below, so that it still happens after an
        // earlier failure. With `ok` first, one failed file would silently skip all the later
        // ones.
        ok = writeFile(out.filePath(force.name + QStringLiteral(".txt")), windowsText(records)) &&
             ok;
    }
    ok = writeFile(out.filePath(QStringLiteral("countries.txt")), windowsText(countries)) && ok;

    QStringList years;
    // Spans the same years as the records above; a record outside 1939 to 1945 would need this
    // range widened.
    for (int year = 1939; year <= 1945; ++year)
        years << QString::number(year);
    ok = writeFile(out.filePath(QStringLiteral("years.txt")), windowsText(years)) && ok;
    ok = writePicture(out.filePath(QStringLiteral("Nopic.bmp")), drawPlaceholder()) && ok;

    for (const Sight& sight : Sights) {
        const QString base =
            out.filePath(QStringLiteral("Sights/") + QString::fromUtf8(sight.name));
        // Stand-ins: the program copies a sight file without reading it.
        ok = writeFile(base + QStringLiteral(".spt"),
                       windowsText({QStringLiteral("ZRV demo stand-in for the sight \"%1\"; "
                                                   "not a real gunsight file.")
                                        .arg(QString::fromUtf8(sight.name))})) &&
             ok;
        if (sight.hasPreview)
            ok = writePicture(base + QStringLiteral(".bmp"), drawReticle(sight.reticle)) && ok;
    }
    return ok ? 0 : 1;
}
