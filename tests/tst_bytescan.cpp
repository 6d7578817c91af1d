/*
 * Checks the vectorised byte searches of ByteScan against one-byte-at-a-time reference loops. Each
 * data row picks a search and its stop bytes, or a high byte. The test body then builds a fresh
 * buffer for every combination of start offset, length and stop position, runs both versions on
 * the same range and compares the results. The buffers come from a counted seed or a fixed
 * pattern, so a failure repeats on the next run, and the first mismatch ends its row with the
 * coordinates needed to rebuild it.
 */
#include "ByteScan.h"

#include <QRandomGenerator>
#include <QTest>

#include <algorithm>
#include <string_view>

// The many-bytes-at-a-time searches held to the plain loop they stand for, over every length
// and start offset of the blocks they work in, with the byte looked for at every position.
class TestByteScan : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test pairs a slot with its table by the _data suffix and runs the slot once per row, so
    // the two names must change together.
    void findsTheFirstStopAsALoopDoes_data();
    void findsTheFirstStopAsALoopDoes();
    void tellsAsciiAsALoopDoes_data();
    void tellsAsciiAsALoopDoes();
};

namespace
{

// Returns end, not null, when no stop is in the range; the tested searches are held to the same
// convention because the pointers are compared directly.
const char* plainFind(const char* p, const char* end, std::string_view stops)
{
    return std::find_if(p, end, [&](char c) { return stops.find(c) != std::string_view::npos; });
}

bool plainIsAscii(const char* p, const char* end)
{
    // Without the cast, a signed char holding 0x80 would compare as -128 and never count as high.
    // An empty range is ASCII.
    return std::none_of(p, end, [](char c) { return static_cast<unsigned char>(c) >= 0x80; });
}

// Bytes that are none of the stops, drawn from the whole range: the word search must not take
// a byte next to a stop, or one a borrow runs across, for the stop itself.
QByteArray filler(qsizetype size, std::string_view stops, quint32 seed)
{
    QRandomGenerator random(seed);
    QByteArray bytes(size, Qt::Uninitialized);
    for (char& c : bytes) {
        // Redraws until the byte is no stop. This ends quickly, as the callers pass at most three
        // stops out of 256 values.
        do
            c = static_cast<char>(random.bounded(256));
        while (stops.find(c) != std::string_view::npos);
    }
    return bytes;
}

enum class Search { FieldEnd, LineEnd, QuoteOrLineEnd };

} // namespace

// Must stand at global scope, outside the unnamed namespace; it lets Search travel through
// addColumn and QFETCH.
Q_DECLARE_METATYPE(Search)

void TestByteScan::findsTheFirstStopAsALoopDoes_data()
{
    QTest::addColumn<Search>("search");
    QTest::addColumn<QByteArray>("stop");
    QTest::newRow("field end at a comma") << Search::FieldEnd << QByteArray(",");
    QTest::newRow("field end at a CR") << Search::FieldEnd << QByteArray("\r");
    QTest::newRow("field end at an LF") << Search::FieldEnd << QByteArray("\n");
    QTest::newRow("line end at a CR") << Search::LineEnd << QByteArray("\r");
    QTest::newRow("line end at an LF") << Search::LineEnd << QByteArray("\n");
    // The comma is not in this search's set, so the expected result is the end of the range.
    QTest::newRow("line end passes a comma") << Search::LineEnd << QByteArray(",");
    QTest::newRow("quote") << Search::QuoteOrLineEnd << QByteArray("\"");
    QTest::newRow("quote search at an LF") << Search::QuoteOrLineEnd << QByteArray("\n");
    QTest::newRow("quote search passes a comma") << Search::QuoteOrLineEnd << QByteArray(",");
    QTest::newRow("two stops, the first wins") << Search::FieldEnd << QByteArray(",\n");
}

void TestByteScan::findsTheFirstStopAsALoopDoes()
{
    QFETCH(Search, search);
    QFETCH(QByteArray, stop);
    // Must list the same bytes as the matching case in the lambda below, since both the filler and
    // the reference loop work from it.
    const std::string_view stops = search == Search::FieldEnd  ? ",\r\n"
                                   : search == Search::LineEnd ? "\r\n"
                                                               : "\"\r\n";
    auto find = [&](const char* p, const char* end) {
        switch (search) {
        case Search::FieldEnd:
            return ByteScan::findFieldEnd(p, end);
        case Search::LineEnd:
            return ByteScan::findLineEnd(p, end);
        case Search::QuoteOrLineEnd:
            return ByteScan::findFirstOf<'"', '\r', '\n'>(p, end);
        }
        // Not reached for the three enumerators; it gives the lambda a return value on every path.
        return end;
    };

    // Past two blocks of sixteen, so that the sixteen-, eight- and one-byte steps all meet it.
    constexpr int MaxLength = 40;
    constexpr int Offsets = 16;
    quint32 seed = 1;
    for (int offset = 0; offset < Offsets; ++offset) {
        for (int length = 0; length <= MaxLength; ++length) {
            for (int at = -1; at < length; ++at) { // -1: no stop at all
                // The 8 spare bytes leave room for a two-byte stop at the last position. With
                // offset 3, length 5 and at 4, the comma lands on index 7 and the LF on index 8,
                // which is already end, so only the comma may be found. Each row tries 16 * 861 =
                // 13776 buffers.
                QByteArray bytes = filler(offset + length + 8, stops, seed++);
                if (at >= 0)
                    bytes.replace(offset + at, stop.size(), stop);
                // Taken after the replace, because modifying the array could move its data.
                const char* begin = bytes.constData() + offset;
                const char* end = begin + length;
                const char* found = find(begin, end);
                const char* expected = plainFind(begin, end, stops);
                if (found != expected)
                    QFAIL(qPrintable(QStringLiteral("offset %1, length %2, stop at %3: found at "
                                                    "%4, a loop finds %5")
                                         .arg(offset)
                                         .arg(length)
                                         .arg(at)
                                         .arg(found - begin)
                                         .arg(expected - begin)));
            }
        }
    }
}

void TestByteScan::tellsAsciiAsALoopDoes_data()
{
    QTest::addColumn<char>("high");
    QTest::newRow("0x80, the least high byte") << char(0x80);
    QTest::newRow("0xFF") << char(0xFF);
    QTest::newRow("0xC3, a UTF-8 lead byte") << char(0xC3);
}

void TestByteScan::tellsAsciiAsALoopDoes()
{
    QFETCH(char, high);
    constexpr int MaxLength = 40;
    for (int offset = 0; offset < 8; ++offset) {
        for (int length = 0; length <= MaxLength; ++length) {
            for (int at = -1; at < length; ++at) { // -1: all ASCII
                QByteArray bytes(offset + length, 'a');
                // Every ASCII value around it, so that only the high bit can tell.
                for (int i = 0; i < bytes.size(); ++i)
                    bytes[i] = static_cast<char>(i % 0x80);
                // With at -1 nothing is written and both sides must answer true, as they must for
                // length 0.
                if (at >= 0)
                    bytes[offset + at] = high;
                const char* begin = bytes.constData() + offset;
                if (ByteScan::isAscii(begin, length) != plainIsAscii(begin, begin + length))
                    QFAIL(qPrintable(QStringLiteral("offset %1, length %2, high byte at %3")
                                         .arg(offset)
                                         .arg(length)
                                         .arg(at)));
            }
        }
    }
}

// Runs with a QCoreApplication only, so no display is needed.
QTEST_GUILESS_MAIN(TestByteScan)
#include "tst_bytescan.moc"
