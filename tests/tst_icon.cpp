#include <QFile>
#include <QImage>
#include <QTest>

// The icon as described: 32 x 32, fully opaque, black with a bright yellow reticle: a ring
// spanning pixels 1 to 30, two-pixel arms on the centre lines from the edges to three pixels
// short of a plus-shaped centre mark four pixels across.
class TestIcon : public QObject
{
    Q_OBJECT
private slots:
    void matchesTheDescription_data();
    void matchesTheDescription();
    void exportsAreTheSamePicture_data();
    void exportsAreTheSamePicture();
    void icoIsSixteenColours();
};

namespace
{
const QRgb Yellow = qRgb(255, 255, 0);
const QRgb Black = qRgb(0, 0, 0);

bool yellow(const QImage& icon, int x, int y)
{
    return icon.pixel(x, y) == Yellow;
}
} // namespace

void TestIcon::matchesTheDescription_data()
{
    QTest::addColumn<QString>("file");
    QTest::newRow("xpm source") << ZRV_ICON_XPM;
    QTest::newRow("png") << ZRV_PNG;
    QTest::newRow("ico") << ZRV_ICO;
}

void TestIcon::matchesTheDescription()
{
    QFETCH(QString, file);
    const QImage icon(file);
    QVERIFY2(!icon.isNull(), qPrintable(file));
    QCOMPARE(icon.size(), QSize(32, 32));

    QSet<QRgb> colours;
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) {
            QCOMPARE(qAlpha(icon.pixel(x, y)), 255);
            colours.insert(icon.pixel(x, y));
        }
    QCOMPARE(colours, (QSet<QRgb>{Black, Yellow}));

    // Symmetric under mirroring and quarter turns, as a reticle is.
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) {
            QCOMPARE(yellow(icon, x, y), yellow(icon, 31 - x, y));
            QCOMPARE(yellow(icon, x, y), yellow(icon, y, x));
        }

    // The centre rows 15 and 16 from the left edge: arm (the ring on it) to x = 10, a gap of
    // three, the mark from 14 to 17, a gap of three, the arm from 21 to the right edge.
    for (int y : {15, 16})
        for (int x = 0; x < 32; ++x) {
            const bool expected = x <= 10 || (x >= 14 && x <= 17) || x >= 21;
            QVERIFY2(yellow(icon, x, y) == expected, qPrintable(QStringLiteral("x %1").arg(x)));
        }
    // Arms and mark are two pixels thick; the mark is a plus, not a square.
    for (int x : {5, 12, 19})
        QVERIFY(!yellow(icon, x, 14) && !yellow(icon, x, 17));
    QVERIFY(!yellow(icon, 14, 14) && !yellow(icon, 17, 17));

    // The ring: its outermost pixels on the diagonal lie inside 1..30, it is about two pixels
    // thick there, and the inside and the corners are black.
    int ringOnDiagonal = 0;
    for (int i = 0; i < 32; ++i)
        ringOnDiagonal += yellow(icon, i, i);
    QVERIFY2(ringOnDiagonal >= 4 && ringOnDiagonal <= 8,
             qPrintable(QString::number(ringOnDiagonal)));
    QVERIFY(yellow(icon, 1, 14) && yellow(icon, 2, 13) && !yellow(icon, 3, 13));
    QVERIFY(!yellow(icon, 0, 0) && !yellow(icon, 0, 14) && !yellow(icon, 8, 8));
}

void TestIcon::exportsAreTheSamePicture_data()
{
    QTest::addColumn<QString>("file");
    QTest::newRow("png") << ZRV_PNG;
    QTest::newRow("ico") << ZRV_ICO;
}

void TestIcon::exportsAreTheSamePicture()
{
    QFETCH(QString, file);
    const QImage source = QImage(ZRV_ICON_XPM).convertToFormat(QImage::Format_ARGB32);
    QCOMPARE(QImage(file).convertToFormat(QImage::Format_ARGB32), source);
}

void TestIcon::icoIsSixteenColours()
{
    QFile ico(QStringLiteral(ZRV_ICO));
    QVERIFY(ico.open(QIODevice::ReadOnly));
    const QByteArray header = ico.read(22);
    QCOMPARE(header.size(), 22);
    QCOMPARE(int(uchar(header.at(8))), 16); // colours in the directory entry
    QCOMPARE(int(uchar(header.at(12))), 4); // bits a pixel
}

QTEST_APPLESS_MAIN(TestIcon)
#include "tst_icon.moc"
