#include "FieldReader.h"
#include "NameList.h"
#include "TestCatalogue.h"
#include "Windows1252.h"

#include <QTemporaryDir>
#include <QTest>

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
    void failsToOpen_data();
    void failsToOpen();
    void readsFieldsAcrossItsBuffer();
    void readsRecordsFieldByField();
    void failsPastTheEnd();
    void placesFields_data();
    void placesFields();
    void placesFieldsAcrossItsBuffer();
    void findsEachSeparatorWhereverItFalls();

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
    const NameList list = ReadNameList(fixture(content));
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
}

void TestFieldReader::decodes()
{
    QFETCH(QByteArray, content);
    FieldReader reader(fixture(content), FileRole::CountryFile);
    QTEST(reader.ReadField(), "expected");
}

// The reader's own table must agree with the code page as ICU knows it, byte for byte.
void TestFieldReader::decodesWindows1252AsIcuDoes()
{
    QStringDecoder icu("windows-1252");
    if (!icu.isValid())
        QSKIP("this Qt has no ICU to compare with");
    QByteArray every(256, Qt::Uninitialized);
    for (int b = 0; b < 256; ++b)
        every[b] = char(b);
    const QString expected = icu.decode(every);
    QCOMPARE(expected.size(), 256);
    const QString decoded = DecodeWindows1252(every);
    for (int b = 0; b < 256; ++b)
        QVERIFY2(decoded[b] == expected[b], qPrintable(QString::number(b, 16)));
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
    const NameList list = ReadNameList(path);
    QVERIFY(list.entries.isEmpty());
    QVERIFY(list.failure);
    QTEST(list.failure->code(), "code");
    QCOMPARE(list.failure->path(), path);
    QVERIFY(!list.failure->reason().isEmpty());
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
    const NameList list = ReadNameList(fixture(content));
    QVERIFY(!list.failure);
    QCOMPARE(list.entries.size(), expected.size());
    QCOMPARE(list.entries, expected);
}

void TestFieldReader::readsRecordsFieldByField()
{
    FieldReader reader(fixture("Spitfire I,1940, \"  GM2\"\r\n\r\n"), FileRole::CountryFile);
    QVERIFY(!reader.AtEnd());
    QCOMPARE(reader.ReadField(), QStringLiteral("Spitfire I"));
    QCOMPARE(reader.ReadField(), QStringLiteral("1940"));
    QCOMPARE(reader.ReadField(), QStringLiteral("  GM2"));
    QVERIFY(reader.AtEnd());
}

void TestFieldReader::failsPastTheEnd()
{
    FieldReader reader(fixture("Spitfire I,1940\r\n"), FileRole::CountryFile);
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
    FieldReader reader(fixture(content), FileRole::CountryFile);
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
    FieldReader reader(fixture(content), FileRole::CountryFile);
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
    FieldReader reader(fixture(content), FileRole::CountryFile);
    QStringList read;
    const QStringList readPlaces = ReadPlaces(reader, &read);
    QCOMPARE(read, fields);
    QCOMPARE(readPlaces, places);
    QCOMPARE(reader.lineEnds().crlf, 3 * 40);
}

QTEST_APPLESS_MAIN(TestFieldReader)
#include "tst_fieldreader.moc"
