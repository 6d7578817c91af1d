#include "FieldReader.h"
#include "FormatModel.h"
#include "NameList.h"
#include "TestCatalogue.h"
#include "Windows1252.h"

#include <QTemporaryDir>
#include <QTest>

#include <unicode/uchar.h>
#include <unicode/ucnv.h>

class TestFieldReader : public QObject
{
    Q_OBJECT
private slots:
    void init();

    void readsFields_data();
    void readsFields();
    void decodes_data();
    void decodes();
    void decodesWindows1252AsIcuDoes();
    void judgesUtf8ByRfc3629_data();
    void judgesUtf8ByRfc3629();
    void judgesTheEncodingFromTheWholeFile();
    void findsBytesOutsideAsciiAnywhereInAField();
    void failsToOpen_data();
    void failsToOpen();
    void readsNoFileLargerThanItsCap_data();
    void readsNoFileLargerThanItsCap();
    void readsNoMoreThanTheSizeItLookedAt();
    void readsFieldsAcrossItsBuffer();
    void readsRecordsFieldByField();
    void failsPastTheEnd();
    void placesFields_data();
    void placesFields();
    void placesFieldsAcrossItsBuffer();
    void findsEachSeparatorWhereverItFalls();
    void tellsTextAfterAQuoteClosingAtABuffersEnd();

private:
    QString fixture(const QByteArray& content);
    std::unique_ptr<QTemporaryDir> dir_;
    int fixtures_ = 0;
};

void TestFieldReader::init()
{
    dir_ = std::make_unique<QTemporaryDir>();
    QVERIFY(dir_->isValid());
}

QString TestFieldReader::fixture(const QByteArray& content)
{
    const QString path = dir_->filePath(QStringLiteral("list%1.txt").arg(++fixtures_));
    WriteFileOrFail(path, content);
    return path;
}

using Code = FailureCode;
Q_DECLARE_METATYPE(FailureCode)

void TestFieldReader::readsFields_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QStringList>("fields");
    QTest::addColumn<int>("failure"); // 0: none

    auto row = [](const char* name, const QByteArray& content, const QStringList& fields,
                  int failure = 0) { QTest::newRow(name) << content << fields << failure; };

    row("CR LF lines, final line end adds nothing", "RAF\r\nLuftwaffe\r\n", {"RAF", "Luftwaffe"});
    row("lone LF", "RAF\nLuftwaffe\n", {"RAF", "Luftwaffe"});
    row("lone CR", "RAF\rLuftwaffe\r", {"RAF", "Luftwaffe"});
    row("no final line end", "RAF\r\nLuftwaffe", {"RAF", "Luftwaffe"});
    row("commas separate entries on one line", "RAF,Luftwaffe\r\nVVS", {"RAF", "Luftwaffe", "VVS"});
    row("quoted comma kept, quotes dropped", "\"Spitfire, Mk I\"\r\n", {"Spitfire, Mk I"});
    row("quoted spaces and line ends kept", "\"  two\r\nlines \",x", {"  two\r\nlines ", "x"});
    row("leading spaces skipped", "   RAF,   Luftwaffe", {"RAF", "Luftwaffe"});
    row("trailing spaces of unquoted field dropped", "RAF   ,Luftwaffe  \r\n",
        {"RAF", "Luftwaffe"});
    row("inner spaces kept", "Armée de l'Air\r\n", {"Armée de l'Air"});
    row("text after closing quote dropped", "\"Bf 109\" E-4,1940\r\n", {"Bf 109", "1940"});
    row("blank lines yield nothing", "\r\nRAF\r\n\r\n  \r\nVVS\r\n\r\n\r\n", {"RAF", "VVS"});
    row("adjacent commas yield an empty field", "a,,b", {"a", "", "b"});
    row("comma before line end yields an empty field", "a,\r\nb", {"a", "", "b"});
    row("comma at end of file yields an empty field", "a,", {"a", ""});
    row("empty quoted field", "\"\",b", {"", "b"});
    row("tab is not skipped", "\tRAF", {"\tRAF"});
    row("empty file", "", {});
    row("only blank lines", "\r\n  \n\r", {});
    row("unterminated quote fails after earlier fields", "RAF\r\n\"VVS\r\n", {"RAF"},
        int(Code::InputPastEndOfFile));
    // Found by fuzzing: a field that begins with the bytes of a byte-order mark keeps it.
    row("byte-order mark inside the file is a character",
        QByteArray(",Y,\xEF\xBB\xBF \xEF\xBB\xBF\0\0", 12),
        {"", "Y", QStringLiteral("\uFEFF \uFEFF") + QChar(0) + QChar(0)});
    row("NUL bytes are ordinary characters", QByteArray("a\0b,c", 5),
        {QString(QChar(u'a')) + QChar(0) + u'b', "c"});
}

void TestFieldReader::readsFields()
{
    QFETCH(QByteArray, content);
    QFETCH(int, failure);
    const NameList list = ReadNameList(FileToRead::givenPath(fixture(content)));
    QTEST(list.entries, "fields");
    QCOMPARE(list.failure ? int(list.failure->code()) : 0, failure);
}

void TestFieldReader::decodes_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("expected");

    QTest::newRow("Windows-1252") << QByteArray("Arm\xE9\x65 de l'Air")
                                  << QStringLiteral("Armée de l'Air");
    QTest::newRow("Windows-1252 upper half") << QByteArray("\x80\x9F\xDF") << QStringLiteral("€Ÿß");
    QTest::newRow("UTF-8") << QByteArray("Arm\xC3\xA9\x65 de l'Air")
                           << QStringLiteral("Armée de l'Air");
    QTest::newRow("UTF-8 with byte-order mark")
        << QByteArray("\xEF\xBB\xBF\"S\xC3\xB8r\"") << QStringLiteral("Sør");
    // One byte that cannot be UTF-8 makes the whole file Windows-1252, earlier fields too.
    QTest::newRow("UTF-8 look-alike with a stray byte")
        << QByteArray("\xC3\xA9,\xE9") << QStringLiteral("Ã©");
    QTest::newRow("UTF-8 cut short at the end")
        << QByteArray("\xC3\xA9,\xC3") << QStringLiteral("Ã©");
    // A byte-order mark marks UTF-8 only in a file that is UTF-8 throughout; in any other its
    // bytes are the first field's first three characters.
    QTest::newRow("byte-order mark of a Windows-1252 file")
        << QByteArray("\xEF\xBB\xBFRAF,\xE9") << QStringLiteral("ï»¿RAF");
    QTest::newRow("byte-order mark of a Windows-1252 file, quoted field")
        << QByteArray("\xEF\xBB\xBF\"RAF\",\xE9") << QStringLiteral("ï»¿\"RAF\"");
}

void TestFieldReader::decodes()
{
    QFETCH(QByteArray, content);
    FieldReader reader(FileToRead::givenPath(fixture(content)), FileRole::CountryFile);
    QTEST(reader.ReadField(), "expected");
}

namespace
{
// Every byte as ICU's converter for Windows-1252 decodes it, one at a time.
QString IcuWindows1252(QByteArrayView bytes)
{
    UErrorCode error = U_ZERO_ERROR;
    UConverter* converter = ucnv_open("windows-1252", &error);
    if (U_FAILURE(error))
        qFatal("ICU has no Windows-1252: %s", u_errorName(error));
    QString text;
    for (const char byte : bytes) {
        UChar out[4];
        error = U_ZERO_ERROR;
        ucnv_reset(converter);
        const int32_t n = ucnv_toUChars(converter, out, 4, &byte, 1, &error);
        if (U_FAILURE(error) || n != 1)
            qFatal("ICU decodes the byte 0x%x as %d characters", byte & 0xFF, int(n));
        text += QChar(char16_t(out[0]));
    }
    ucnv_close(converter);
    return text;
}
} // namespace

// The reader's own table must agree with the code page as ICU knows it, byte for byte; the
// five bytes the code page leaves undefined are those ICU decodes to a control character
// above ASCII, and no other character of the checker's is taken for one of them.
void TestFieldReader::decodesWindows1252AsIcuDoes()
{
    QByteArray every(256, Qt::Uninitialized);
    for (int b = 0; b < 256; ++b)
        every[b] = char(b);
    const QString expected = IcuWindows1252(every);
    QCOMPARE(expected.size(), 256);
    const QString decoded = DecodeWindows1252(every);
    QString undefinedByIcu;
    for (int b = 0; b < 256; ++b) {
        QVERIFY2(decoded[b] == expected[b], qPrintable(QString::number(b, 16)));
        if (b >= 0x80 && u_charType(expected[b].unicode()) == U_CONTROL_CHAR)
            undefinedByIcu += expected[b];
    }
    QCOMPARE(undefinedByIcu, QStringLiteral("\u0081\u008D\u008F\u0090\u009D"));
    // The fuzz targets' plain model of the format has a table of its own.
    QCOMPARE(model::Decode(every, false), expected);
    for (int b = 0; b < 256; ++b)
        QVERIFY2(model::IsUndefinedInWindows1252(b) == undefinedByIcu.contains(expected[b]),
                 qPrintable(QString::number(b, 16)));
    for (int c = 0; c <= 0xFFFF; ++c)
        QVERIFY2(IsUndefinedInWindows1252(QChar(char16_t(c))) == undefinedByIcu.contains(QChar(c)),
                 qPrintable(QString::number(c, 16)));
}

void TestFieldReader::judgesUtf8ByRfc3629_data()
{
    QTest::addColumn<QByteArray>("sequence");
    QTest::addColumn<bool>("utf8");
    auto row = [](const char* name, const QByteArray& sequence, bool utf8) {
        QTest::newRow(name) << sequence << utf8;
    };
    // The bounds of each length and of the surrogates, just inside and just outside.
    row("U+0080, the first of two bytes", "\xC2\x80", true);
    row("U+07FF, the last of two bytes", "\xDF\xBF", true);
    row("U+0800, the first of three bytes", "\xE0\xA0\x80", true);
    row("U+D7FF, before the surrogates", "\xED\x9F\xBF", true);
    row("U+E000, after the surrogates", "\xEE\x80\x80", true);
    row("U+FFFF", "\xEF\xBF\xBF", true);
    row("U+10000, the first of four bytes", "\xF0\x90\x80\x80", true);
    row("U+10FFFF, the last code point", "\xF4\x8F\xBF\xBF", true);
    row("overlong two bytes, C0", "\xC0\xAF", false);
    row("overlong two bytes, C1", "\xC1\xBF", false);
    row("overlong three bytes", "\xE0\x9F\xBF", false);
    row("overlong four bytes", "\xF0\x8F\xBF\xBF", false);
    row("surrogate U+D800", "\xED\xA0\x80", false);
    row("surrogate U+DFFF", "\xED\xBF\xBF", false);
    row("past U+10FFFF, F4 90", "\xF4\x90\x80\x80", false);
    row("past U+10FFFF, F5", "\xF5\x80\x80\x80", false);
    row("FF", "\xFF", false);
    row("lone continuation byte", "\x80", false);
    row("two bytes cut short", "\xC3", false);
    row("three bytes cut short", "\xE2\x82", false);
    row("four bytes cut short", "\xF0\x9F\x98", false);
    row("cut short before ASCII", "\xE2\x82z", false);
}

// A file is UTF-8 only when every sequence in it is well formed: the first field, "é" in
// UTF-8, shows which way the reader went.
void TestFieldReader::judgesUtf8ByRfc3629()
{
    QFETCH(QByteArray, sequence);
    QFETCH(bool, utf8);
    QCOMPARE(model::IsUtf8(sequence), utf8);
    for (const QByteArray& content : {"\xC3\xA9," + sequence, "\xC3\xA9,\"" + sequence + "\"\r\n",
                                      "\xC3\xA9,x" + sequence + ",y"}) {
        FieldReader reader(FileToRead::givenPath(fixture(content)), FileRole::CountryFile);
        QCOMPARE(reader.ReadField(), utf8 ? QStringLiteral("é") : QStringLiteral("Ã©"));
        QCOMPARE(reader.decodesUtf8(), utf8);
        const QString second = reader.ReadField();
        const QByteArray bytes = content.sliced(3).replace('"', "").replace("\r\n", "");
        QCOMPARE(second, utf8 ? QString::fromUtf8(bytes.first(
                                    bytes.indexOf(',') < 0 ? bytes.size() : bytes.indexOf(',')))
                              : IcuWindows1252(bytes.first(
                                    bytes.indexOf(',') < 0 ? bytes.size() : bytes.indexOf(','))));
    }
}

// The encoding is the whole file's: one byte that is not UTF-8, buffers after the first
// letter outside ASCII, makes every field Windows-1252, the first one too.
void TestFieldReader::judgesTheEncodingFromTheWholeFile()
{
    const qsizetype size = FieldReader::BufferSize;
    for (qsizetype distance : {size - 4, size - 3, size, 3 * size + 1, qsizetype(300000)}) {
        const QByteArray content = "\xC3\xA9," + QByteArray(distance, 'a') + ",\xE9\r\n";
        FieldReader reader(FileToRead::givenPath(fixture(content)), FileRole::CountryFile);
        QCOMPARE(reader.ReadField(), QStringLiteral("Ã©"));
        QVERIFY(!reader.decodesUtf8());
        QCOMPARE(reader.ReadField(), QString(distance, u'a'));
        QCOMPARE(reader.ReadField(), QStringLiteral("é"));
        QVERIFY(reader.AtEnd());

        // The same file in UTF-8 throughout, its mark at the start.
        FieldReader utf8(FileToRead::givenPath(fixture("\xEF\xBB\xBF\xC3\xA9," +
                                                       QByteArray(distance, 'a') + ",\xC3\xA9")),
                         FileRole::CountryFile);
        QCOMPARE(utf8.ReadField(), QStringLiteral("é"));
        QVERIFY(utf8.decodesUtf8());
        QCOMPARE(utf8.ReadField(), QString(distance, u'a'));
        QCOMPARE(utf8.ReadField(), QStringLiteral("é"));
    }
}

// Fields are judged ASCII eight bytes at a time: one letter outside ASCII in any position of
// any word, the last short one included, must still be decoded.
void TestFieldReader::findsBytesOutsideAsciiAnywhereInAField()
{
    for (const char letter : {'\xE9', '\x80'}) {
        QByteArray content;
        QStringList expected;
        for (int length = 1; length <= 33; ++length) {
            for (int at = 0; at < length; ++at) {
                QByteArray field(length, 'a');
                field[at] = letter;
                content += field + (at % 2 ? "\r\n" : ",");
                expected << IcuWindows1252(field);
            }
        }
        expected << QString(); // the comma at the end promises one more
        const NameList list = ReadNameList(FileToRead::givenPath(fixture(content)));
        QVERIFY(!list.failure);
        QCOMPARE(list.entries, expected);
    }
}

void TestFieldReader::failsToOpen_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("isDirectory");
    QTest::addColumn<FailureCode>("code");
    QTest::newRow("missing file") << "missing.txt" << false << Code::FileNotFound;
    QTest::newRow("missing folder") << "nowhere/missing.txt" << false << Code::FileNotFound;
    QTest::newRow("a folder, not a file") << "folder.txt" << true << Code::PathFileAccessError;
}

void TestFieldReader::failsToOpen()
{
    QFETCH(QString, name);
    QFETCH(bool, isDirectory);
    const QString path = dir_->filePath(name);
    if (isDirectory)
        QVERIFY(QDir().mkdir(path));
    const NameList list = ReadNameList(FileToRead::givenPath(path));
    QVERIFY(list.entries.isEmpty());
    QVERIFY(list.failure);
    QTEST(list.failure->code(), "code");
    QCOMPARE(list.failure->path(), path);
    QVERIFY(!list.failure->reason().isEmpty());
}

void TestFieldReader::readsNoFileLargerThanItsCap_data()
{
    QTest::addColumn<qint64>("size");
    QTest::addColumn<bool>("refused");
    const qint64 cap = FieldReader::MaxFileSize;
    QTest::newRow("16 MiB, the cap itself") << cap << false;
    QTest::newRow("a byte past it") << cap + 1 << true;
    QTest::newRow("192 MiB") << qint64(192) * 1024 * 1024 << true;
    QTest::newRow("a kilobyte") << qint64(1024) << false;
}

// A file is refused by its size, on opening, before a field is read: its first fields are
// those of any file, and the rest blank lines, which every reading skips.
void TestFieldReader::readsNoFileLargerThanItsCap()
{
    QFETCH(qint64, size);
    QFETCH(bool, refused);
    const QString path = fixture("RAF,\"Luftwaffe\"\r\n");
    {
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadWrite | QIODevice::Append));
        const QByteArray lines(64 * 1024, '\n');
        for (qint64 left = size - file.size(); left > 0; left -= lines.size())
            QCOMPARE(file.write(lines.constData(), qMin<qint64>(left, lines.size())),
                     qMin<qint64>(left, lines.size()));
        QVERIFY(file.flush());
        QCOMPARE(file.size(), size);
    }
    const NameList list = ReadNameList(FileToRead::givenPath(path));
    if (!refused) {
        QVERIFY2(!list.failure, list.failure ? list.failure->what() : "");
        QCOMPARE(list.entries, (QStringList{"RAF", "Luftwaffe"}));
        return;
    }
    QVERIFY(list.entries.isEmpty());
    QVERIFY(list.failure);
    QCOMPARE(list.failure->code(), Code::FileTooLarge);
    QCOMPARE(list.failure->path(), path);
    QCOMPARE(list.failure->reason(),
             QStringLiteral("the file holds %1 bytes, more than the 16 MiB that ZRV reads of a "
                            "catalogue's text file")
                 .arg(size));
}

// What is read is the file as it was looked at when opened: fields written on afterwards,
// which could take it past the cap, are not read.
void TestFieldReader::readsNoMoreThanTheSizeItLookedAt()
{
    const QString path = fixture("RAF,Luftwaffe\r\n");
    FieldReader reader(FileToRead::givenPath(path), FileRole::ListFile);
    {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Append));
        QVERIFY(file.write("VVS,\xC3\xA9\r\n") > 0 && file.flush());
    }
    QStringList fields;
    while (!reader.AtEnd())
        fields << reader.ReadField();
    QCOMPARE(fields, (QStringList{"RAF", "Luftwaffe"}));
}

void TestFieldReader::readsFieldsAcrossItsBuffer()
{
    // Fields of every length around the reader's buffer size, quoted and unquoted, so that
    // fields, quotes and CR LF pairs fall across every refill.
    const qsizetype size = FieldReader::BufferSize;
    QByteArray content;
    QStringList expected;
    for (qsizetype length :
         {qsizetype(1), qsizetype(3), size - 1, size, size + 1, qsizetype(200000)}) {
        const QByteArray plain(length, 'x');
        const QByteArray quoted = QByteArray(length, 'q').replace(length / 2, 1, ",");
        content += plain + "\r\n\"" + quoted + "\"\r\n";
        expected << QString::fromLatin1(plain) << QString::fromLatin1(quoted);
    }
    for (int pad = 0; pad < 8; ++pad) {
        content += QByteArray(size - 3 - pad, ' ') + "ab\r\n";
        expected << QStringLiteral("ab");
    }
    const NameList list = ReadNameList(FileToRead::givenPath(fixture(content)));
    QVERIFY(!list.failure);
    QCOMPARE(list.entries.size(), expected.size());
    QCOMPARE(list.entries, expected);
}

void TestFieldReader::readsRecordsFieldByField()
{
    FieldReader reader(FileToRead::givenPath(fixture("Spitfire I,1940, \"  GM2\"\r\n\r\n")),
                       FileRole::CountryFile);
    QVERIFY(!reader.AtEnd());
    QCOMPARE(reader.ReadField(), QStringLiteral("Spitfire I"));
    QCOMPARE(reader.ReadField(), QStringLiteral("1940"));
    QCOMPARE(reader.ReadField(), QStringLiteral("  GM2"));
    QVERIFY(reader.AtEnd());
}

void TestFieldReader::failsPastTheEnd()
{
    FieldReader reader(FileToRead::givenPath(fixture("Spitfire I,1940\r\n")),
                       FileRole::CountryFile);
    QCOMPARE(reader.ReadField(), QStringLiteral("Spitfire I"));
    QCOMPARE(reader.ReadField(), QStringLiteral("1940"));
    try {
        reader.ReadField();
        QFAIL("a field was read past the end of the file");
    } catch (const FileFailure& failure) {
        QCOMPARE(failure.code(), Code::InputPastEndOfFile);
    }
}

void TestFieldReader::placesFields_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QStringList>("places");     // line:column of each field, counted from 1
    QTest::addColumn<QList<qint64>>("lineEnds"); // CR LF, lone CR, lone LF

    QTest::newRow("CR LF") << QByteArray("RAF,1940\r\nVVS") << QStringList{"1:1", "1:5", "2:1"}
                           << QList<qint64>{1, 0, 0};
    QTest::newRow("lone CR and lone LF")
        << QByteArray("a\rb\nc\r\n") << QStringList{"1:1", "2:1", "3:1"} << QList<qint64>{1, 1, 1};
    QTest::newRow("spaces before a field skipped")
        << QByteArray("  a,   b") << QStringList{"1:3", "1:8"} << QList<qint64>{0, 0, 0};
    QTest::newRow("blank lines counted") << QByteArray("\r\n\r\n  \r\na\n\nb")
                                         << QStringList{"4:1", "6:1"} << QList<qint64>{3, 0, 2};
    QTest::newRow("line ends inside quotes counted")
        << QByteArray("\"two\r\nlines\",x\r\n\"a\nb\rc\" ,y")
        << QStringList{"1:1", "2:8", "3:1", "5:5"} << QList<qint64>{2, 1, 1};
    QTest::newRow("UTF-8 byte-order mark not counted")
        << QByteArray("\xEF\xBB\xBF\xC3\xA9t\xC3\xA9,x") << QStringList{"1:1", "1:7"}
        << QList<qint64>{0, 0, 0};
    QTest::newRow("the empty field a comma promises at the end")
        << QByteArray("a,") << QStringList{"1:1", "1:3"} << QList<qint64>{0, 0, 0};
}

namespace
{
// Reads every field; the place of each as "line:column", and the fields into `fields`.
QStringList ReadPlaces(FieldReader& reader, QStringList* fields = nullptr)
{
    QStringList places;
    while (!reader.AtEnd()) {
        const QString field = reader.ReadField();
        if (fields)
            *fields << field;
        places << QStringLiteral("%1:%2")
                      .arg(reader.fieldPlace().line)
                      .arg(reader.fieldPlace().column);
    }
    return places;
}
} // namespace

void TestFieldReader::placesFields()
{
    QFETCH(QByteArray, content);
    QFETCH(QList<qint64>, lineEnds);
    FieldReader reader(FileToRead::givenPath(fixture(content)), FileRole::CountryFile);
    const QStringList places = ReadPlaces(reader);
    QTEST(places, "places");
    const FieldReader::LineEnds& ends = reader.lineEnds();
    QCOMPARE((QList<qint64>{ends.crlf, ends.loneCr, ends.loneLf}), lineEnds);
}

void TestFieldReader::placesFieldsAcrossItsBuffer()
{
    // Lines and quoted line ends on both sides of every refill of the reader's buffer.
    QByteArray content;
    QStringList expected;
    int line = 1;
    const qsizetype size = FieldReader::BufferSize;
    for (qsizetype length : {size - 3, size - 2, size - 1, size, qsizetype(200000)}) {
        content += QByteArray(length, 'x') + ",\"q\r\nq\"\r\n";
        expected << QStringLiteral("%1:1").arg(line)
                 << QStringLiteral("%1:%2").arg(line).arg(length + 2);
        line += 2;
    }
    FieldReader reader(FileToRead::givenPath(fixture(content)), FileRole::CountryFile);
    const QStringList places = ReadPlaces(reader);
    QCOMPARE(places, expected);
    QCOMPARE(reader.lineEnds().crlf, 10);
}

void TestFieldReader::findsEachSeparatorWhereverItFalls()
{
    // The reader looks for separators and quotes many bytes at a time: put each kind at every
    // offset of such a block, after unquoted fields and inside and after quoted ones.
    QByteArray content;
    QStringList fields;
    QStringList places;
    int line = 1;
    for (int length = 1; length <= 40; ++length) {
        const QByteArray f = 'a' + QByteArray(length - 1, 'x');
        content += f + ',' + f + '\n' + f + '\r' + f + "\r\n";
        content += '"' + f + "\r\n" + f + "\"," + f + "\r\n";
        const QString text = QString::fromLatin1(f);
        fields << text << text << text << text << text + "\r\n" + text << text;
        places << QStringLiteral("%1:1").arg(line)
               << QStringLiteral("%1:%2").arg(line).arg(length + 2)
               << QStringLiteral("%1:1").arg(line + 1) << QStringLiteral("%1:1").arg(line + 2)
               << QStringLiteral("%1:1").arg(line + 3)
               << QStringLiteral("%1:%2").arg(line + 4).arg(length + 3);
        line += 5;
    }
    FieldReader reader(FileToRead::givenPath(fixture(content)), FileRole::CountryFile);
    QStringList read;
    const QStringList readPlaces = ReadPlaces(reader, &read);
    QCOMPARE(read, fields);
    QCOMPARE(readPlaces, places);
    QCOMPARE(reader.lineEnds().crlf, 3 * 40);
}

// Whether text follows a closing quote must not depend on where the buffer ends: the quote
// closing on its last byte, or the first, or around them.
void TestFieldReader::tellsTextAfterAQuoteClosingAtABuffersEnd()
{
    const qsizetype size = FieldReader::BufferSize;
    for (qsizetype at = qMax(size - 4, qsizetype(1)); at <= 2 * size + 2; ++at) {
        if (at > size + 2 && at < 2 * size - 2)
            continue;
        // The closing quote at file offset `at`.
        const QByteArray value(at - 1, 'q');
        for (const QByteArray& after : {QByteArray(), QByteArray("x"), QByteArray("  ")}) {
            for (const QByteArray& end : {QByteArray(","), QByteArray("\r\n"), QByteArray()}) {
                const QByteArray content =
                    '"' + value + '"' + after + end + (end.isEmpty() ? "" : "z");
                FieldReader reader(FileToRead::givenPath(fixture(content)), FileRole::CountryFile);
                QCOMPARE(reader.ReadField(), QString::fromLatin1(value));
                QVERIFY2(reader.fieldHadTextAfterQuote() == !after.isEmpty(),
                         qPrintable(QStringLiteral("quote at %1, then \"%2\"")
                                        .arg(at)
                                        .arg(QString::fromLatin1(after + end))));
                if (!end.isEmpty())
                    QCOMPARE(reader.ReadField(), QStringLiteral("z"));
            }
        }
    }
}

QTEST_APPLESS_MAIN(TestFieldReader)
#include "tst_fieldreader.moc"
