// zrv-check on a pack as it is shared, a zip archive: each archive is made here, by libzip where
// it writes what the row needs, else by changing the bytes libzip wrote.
#include "OemCodePages.h"
#include "TestCatalogue.h"

#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <unicode/ucnv.h>
#include <zip.h>
#include <zlib.h>

#include <sys/resource.h>

namespace
{

// Brace lists such as {name, data} fill the first two fields and leave the rest at their defaults:
// deflated, an ordinary file, not encrypted. WriteZip honours all five fields, while ZipWithZeros
// takes only the name and the data and stores them.
struct Entry {
    // Raw bytes rather than a QString, so that a row can give a name that is not valid UTF-8, such
    // as one with a lone 0x82.
    QByteArray name;
    // For a link entry these bytes are the path the link leads to, since a zip archive keeps a
    // link's target as the entry's contents.
    QByteArray data;
    int method = ZIP_CM_DEFLATE;
    bool link = false;
    bool encrypted = false;
};
using Entries = QList<Entry>;

// What the row does to the bytes libzip wrote.
enum class Damage {
    None,
    FirstSizeDeclaredSmall, // the first entry declares 100 bytes, whatever it unpacks to
    CentralCut,             // the archive ends halfway through its central directory
    CentralScrambled,       // the central directory's first header is overwritten
};

// The smallest whole catalogue in the folder `top` of the archive ("" its top), as
// WriteOneSightCatalogue writes one, with its preview and the placeholder.
Entries Catalogue(const QByteArray& top)
{
    // An empty top must not leave a leading slash: "" gives "countries.txt" and "ZRV" gives
    // "ZRV/countries.txt".
    const QByteArray at = top.isEmpty() ? QByteArray() : top + '/';
    // The order counts: rows change the sight file by its index, 3. The list holds neither
    // Sights/Revi.bmp nor Nopic.bmp, so a check of it alone finds one warning and one error and
    // ends with status 1. Those two findings recur in most expected lists below.
    return {{at + "countries.txt", "RAF\r\n"},
            {at + "years.txt", "1940\r\n"},
            {at + "RAF.txt", "Spitfire,1940,Revi\r\n"},
            {at + "Sights/Revi.spt", "sight"}};
}

// Adds the entries in list order, so the first of the list is also the first in the file, which
// DamageZip counts on. The QTest macros return from the function they stand in, so this one must
// return void, and by default a failure here does not stop the test that called it.
void WriteZip(const QString& path, const Entries& entries)
{
    int error = 0;
    // ZIP_TRUNCATE starts from an empty archive even where the path already holds one.
    zip_t* zip = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    QVERIFY2(zip, "libzip could not create the archive");
    for (const Entry& entry : entries) {
        // The last argument, 0, leaves the buffer with the caller: libzip neither copies nor frees
        // it and reads it when the archive is closed. The entries must therefore stay alive and
        // unchanged until zip_close returns, which holds because they belong to the caller.
        zip_source_t* source =
            zip_source_buffer(zip, entry.data.constData(), zip_uint64_t(entry.data.size()), 0);
        QVERIFY(source);
        // Bytes that are not UTF-8 go in as they are, unflagged.
        const zip_int64_t index =
            zip_file_add(zip, entry.name.constData(), source, ZIP_FL_ENC_GUESS);
        // libzip takes no second entry of exactly the same name without an overwrite flag, so a
        // row with true duplicates would fail here. Names that differ only in letter case, as in
        // the row "case twins", are let in.
        QVERIFY2(index >= 0, zip_strerror(zip));
        QCOMPARE(zip_set_file_compression(zip, zip_uint64_t(index), entry.method, 0), 0);
        // Under the Unix system code the upper 16 bits of the attributes are the file mode. Octal
        // 0120777 is a symbolic link with all permissions, 0xA1FF, so the value written is
        // 0xA1FF0000. With another system code the same bits would not mean a link.
        if (entry.link)
            QCOMPARE(zip_file_set_external_attributes(zip, zip_uint64_t(index), 0, ZIP_OPSYS_UNIX,
                                                      zip_uint32_t(0120777) << 16),
                     0);
        if (entry.encrypted)
            QCOMPARE(zip_file_set_encryption(zip, zip_uint64_t(index), ZIP_EM_AES_256, "secret"),
                     0);
    }
    // Compression, encryption and the writing of the file happen at this call, so errors in an
    // entry's data or method can surface only here.
    QVERIFY2(zip_close(zip) == 0, zip_strerror(zip));
}

// Overwrites four bytes in place, lowest byte first as zip headers keep numbers: 100 becomes 64 00
// 00 00 in hex. The array does not grow, so at + 3 must lie inside it.
void SetLe32(QByteArray& bytes, qsizetype at, quint32 value)
{
    for (int i = 0; i < 4; ++i)
        bytes[at + i] = char(value >> (8 * i));
}

// Works on the finished file, so it has to run after WriteZip has closed the archive. The file is
// read whole, changed in memory and written back whole.
void DamageZip(const QString& path, Damage damage)
{
    if (damage == Damage::None)
        return;
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QByteArray bytes = file.readAll();
    file.close();
    // Looks for the signature of the first central directory header. The search starts at the top
    // of the file, so it finds the right place only while no entry's name or packed data holds
    // these four bytes; a new row with damage must keep to that.
    const qsizetype central = bytes.indexOf(QByteArrayView("PK\x01\x02", 4));
    // Not found gives -1. A result of 0 would mean that no local header comes first, and the fixed
    // offset used below for the first entry would be wrong.
    QVERIFY(central > 0);
    switch (damage) {
    case Damage::None:
        break;
    case Damage::FirstSizeDeclaredSmall:
        // The uncompressed size, in the local header and in the central directory alike.
        SetLe32(bytes, 22, 100);
        // The field lies 24 bytes into a central header but 22 into a local one, because the
        // central header has an extra two-byte version field before it. Both copies are changed so
        // that the two headers agree with each other and only the data belies them.
        SetLe32(bytes, central + 24, 100);
        break;
    case Damage::CentralCut:
        // The end record, which a reader needs to find the directory, is at the very end and is
        // lost with the second half. For the plain catalogue the directory takes at least 4 * 46
        // bytes and 60 of names, 244, and the end record 22: of those 266 bytes the first 133
        // remain.
        bytes.truncate(central + (bytes.size() - central) / 2);
        break;
    case Damage::CentralScrambled:
        // 46 bytes is the fixed part of a central header, signature included. The name after it
        // and the end record stay as they were, so a reader is still led to this place and finds
        // no header there.
        for (qsizetype i = central; i < central + 46; ++i)
            bytes[i] = char(0xA5);
        break;
    }
    // Truncating matters for the cut archive: without it the old tail, end record and all, could
    // stay behind the shorter contents.
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(bytes), bytes.size());
    QVERIFY(file.flush());
}

struct Run {
    // Stays -1 when the program did not start, crashed or ran past the time limit. No row expects
    // -1, so such a run cannot pass for a result.
    int status = -1;
    // Standard output without its empty lines. A run that checked a catalogue ends with the
    // summary, which Checked and sameAsUnpacked count on being the last line.
    QStringList lines;
    QByteArray errors;
};

// Runs zrv-check to its end and gathers what it printed. Tests pass the bare name "p.zip" together
// with the scratch folder as the working folder, so the printed lines start with "p.zip" and not
// with a temporary path that differs from run to run. An empty folder leaves the child in the
// test's own working folder.
Run RunCheck(const QStringList& arguments, const QString& folder = {})
{
    QProcess check;
    if (!folder.isEmpty())
        check.setWorkingDirectory(folder);
    check.start(QStringLiteral(ZRV_CHECK), arguments);
    Run run;
    // waitForFinished also returns false when the program could not be started, so a wrong path
    // ends here too. The limit is one minute.
    if (!check.waitForFinished(60000) || check.exitStatus() != QProcess::NormalExit)
        return run;
    run.status = check.exitCode();
    // The output ends with a line feed, after which split would give one more, empty, element;
    // skipping empty parts drops it, so that the last element is the summary.
    run.lines = QString::fromUtf8(check.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
    run.errors = check.readAllStandardError();
    return run;
}

// Unpacks the archive into `folder` as an unzipper does, every entry a file below it.
void Unpack(const QString& archive, const QString& folder)
{
    int error = 0;
    zip_t* zip = zip_open(QFile::encodeName(archive).constData(), ZIP_RDONLY, &error);
    QVERIFY(zip);
    // Goes by index rather than by name, so that entries whose names differ only in letter case
    // would each be read.
    for (zip_int64_t i = 0; i < zip_get_num_entries(zip, 0); ++i) {
        zip_stat_t stat;
        QCOMPARE(zip_stat_index(zip, zip_uint64_t(i), 0, &stat), 0);
        zip_file_t* file = zip_fopen_index(zip, zip_uint64_t(i), 0);
        QVERIFY(file);
        // The buffer is sized from the declared size and filled by a single read, and the
        // comparison demands that read to be complete. That suits archives fresh from WriteZip;
        // one changed by FirstSizeDeclaredSmall would give its first 100 bytes only.
        QByteArray data(qsizetype(stat.size), Qt::Uninitialized);
        QCOMPARE(zip_fread(file, data.data(), stat.size), zip_int64_t(stat.size));
        zip_fclose(file);
        // With flags 0 libzip returns the name as UTF-8, converting it where the entry is not
        // flagged, so decoding it as UTF-8 fits either kind.
        WriteFileOrFail(folder + u'/' + QString::fromUtf8(zip_get_name(zip, zip_uint64_t(i), 0)),
                        data);
    }
    // Closes the archive without writing anything to it; nothing was changed.
    zip_discard(zip);
}

// The demo catalogue as entries below `top`, one sight file's name in capitals so that the
// lookup finds it only by ignoring letter case, and a sight file that no record names.
Entries DemoEntries(const QByteArray& top)
{
    const QByteArray at = top.isEmpty() ? QByteArray() : top + '/';
    Entries entries;
    const QDir demo(QStringLiteral(ZRV_DEMO));
    // The empty name stands for the demo folder itself: filePath of an empty string is the
    // folder's own path. Only these two levels are packed, and deeper folders would be left out.
    for (const QString& folder : {QString(), QStringLiteral("Sights")})
        for (const QString& name : QDir(demo.filePath(folder)).entryList(QDir::Files, QDir::Name)) {
            QFile file(demo.filePath(folder.isEmpty() ? name : folder + u'/' + name));
            // An empty list tells the caller of the failure: sameAsUnpacked demands more than 10
            // entries, and writesNothing demands status 0 and 10 sights.
            if (!file.open(QIODevice::ReadOnly))
                return {};
            // Only the entry's name changes. The records keep the demo's own spelling, so the
            // sight is found as "Sights/K-14.SPT" with a finding about letter case, which
            // sameAsUnpacked looks for by its text.
            const QString renamed = name == u"K-14.spt" ? QStringLiteral("K-14.SPT") : name;
            entries.append(
                {at + (folder.isEmpty() ? QByteArray() : folder.toUtf8() + '/') + renamed.toUtf8(),
                 file.readAll()});
        }
    entries.append({at + "Sights/Unused.spt", "sight"});
    return entries;
}

// Zip numbers are little-endian whatever the machine, so the bytes are put out one by one: 0x0102
// is appended as 02 01.
void Append16(QByteArray& bytes, quint16 value)
{
    bytes.append(char(value & 0xFF)).append(char(value >> 8));
}

// The lower half goes first, so the signature 0x04034b50 comes out as 50 4B 03 04, "PK" and two
// control bytes.
void Append32(QByteArray& bytes, quint32 value)
{
    Append16(bytes, quint16(value & 0xFFFF));
    Append16(bytes, quint16(value >> 16));
}

// For the 10 GiB entry, 10737418240 or 0x280000000, the lower half is 0x80000000 and the upper
// half 2.
void Append64(QByteArray& bytes, quint64 value)
{
    Append32(bytes, quint32(value & 0xFFFFFFFF));
    Append32(bytes, quint32(value >> 32));
}

// A raw deflate stream of `chunks` MiB of zeros, made without holding them: after a full flush
// deflate starts afresh, so each further MiB compresses to the same bytes.
QByteArray DeflatedZeros(qint64 chunks, quint32& crc)
{
    // One MiB of input is used again and again; it is also the unit of `chunks`, so the two must
    // change together with the shift by 20 in ZipWithZeros.
    const QByteArray zeros(1 << 20, '\0');
    z_stream stream{};
    // Negative window bits ask for a raw stream, without zlib's own header and checksum, which is
    // the form a zip entry of method 8 holds.
    if (deflateInit2(&stream, 9, Z_DEFLATED, -15, 9, Z_DEFAULT_STRATEGY) != Z_OK)
        return {};
    // Feeds one piece to the shared stream and returns what comes out. The stream's state carries
    // over from call to call, so the order of the calls below is part of the result.
    const auto deflateOnce = [&](int flush, const QByteArray& in) {
        // One call to deflate has to take all the input and give all the output, as nothing loops
        // here. A MiB of zeros packs to about 1 KiB, so 64 KiB leaves ample room; data that packs
        // badly would need a loop.
        QByteArray out(64 << 10, Qt::Uninitialized);
        stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.constData()));
        stream.avail_in = uInt(in.size());
        stream.next_out = reinterpret_cast<Bytef*>(out.data());
        stream.avail_out = uInt(out.size());
        deflate(&stream, flush);
        out.truncate(out.size() - qsizetype(stream.avail_out));
        return out;
    };
    const QByteArray first = deflateOnce(Z_FULL_FLUSH, zeros);
    const QByteArray next = deflateOnce(Z_FULL_FLUSH, zeros);
    // Demands that the second and third MiB pack to the same bytes before relying on it. The first
    // is kept apart, as it need not equal them. The third output is compared and then dropped.
    if (deflateOnce(Z_FULL_FLUSH, zeros) != next)
        return {};
    QByteArray compressed = first;
    // Starts at 1 because `first` already holds one MiB, so `chunks` must be at least 1. For 10240
    // this appends `next` 10239 times.
    for (qint64 i = 1; i < chunks; ++i)
        compressed += next;
    // Writes the final block that ends the stream. It fits after any number of repeated pieces,
    // because a full flush ends on a whole byte and nothing after it refers back to earlier data.
    compressed += deflateOnce(Z_FINISH, {});
    deflateEnd(&stream);
    const uLong one =
        crc32(0, reinterpret_cast<const Bytef*>(zeros.constData()), uInt(zeros.size()));
    // The checksum of the whole is worked out from that of one MiB: crc32_combine takes the
    // checksums of two parts and the length of the second, and needs none of the bytes. No 10 GiB
    // buffer is ever made or read.
    uLong whole = one;
    for (qint64 i = 1; i < chunks; ++i)
        whole = crc32_combine(whole, one, zeros.size());
    crc = quint32(whole);
    return compressed;
}

// An archive written byte by byte: `stored` entries as they are, then `name`, `chunks` MiB of
// zeros deflated, with its sizes in a ZIP64 field, as a size past 4 GiB needs.
QByteArray ZipWithZeros(const Entries& stored, const QByteArray& name, qint64 chunks)
{
    // What the central directory must repeat of each entry. The headers are gathered while the
    // entries are written, since the directory comes after all of them.
    struct Header {
        QByteArray name;
        quint32 crc;
        // Positions in the archive are taken from its size just before the entry's local header is
        // appended.
        quint64 compressed, size, offset;
        int method;
    };
    QByteArray archive;
    QList<Header> headers;
    // Appends a local header, the name, the ZIP64 field where asked for, and the data. The order
    // and width of each append are the file format itself: a field left out or of another width
    // shifts all that follow.
    const auto local = [&](const Header& h, const QByteArray& data, bool zip64) {
        Append32(archive, 0x04034b50);
        // The version a reader needs, times ten: 4.5 brought ZIP64, and 2.0 covers deflate.
        Append16(archive, zip64 ? 45 : 20);
        Append16(archive, 0);
        Append16(archive, quint16(h.method));
        Append32(archive, 0); // time and date
        Append32(archive, h.crc);
        // A 32-bit size with all bits set sends the reader to the ZIP64 field. Both sizes go there
        // together, though the packed one, about 10 MB, would fit here.
        Append32(archive, zip64 ? 0xFFFFFFFF : quint32(h.compressed));
        Append32(archive, zip64 ? 0xFFFFFFFF : quint32(h.size));
        Append16(archive, quint16(h.name.size()));
        // The extra field's whole length: two bytes of id, two of length and two sizes of eight, 2
        // + 2 + 16 = 20. The length written inside the field counts only the 16.
        Append16(archive, zip64 ? 20 : 0);
        archive += h.name;
        if (zip64) {
            Append16(archive, 0x0001);
            Append16(archive, 16);
            // In the ZIP64 field the unpacked size comes before the packed one, the reverse of
            // their order in the header above.
            Append64(archive, h.size);
            Append64(archive, h.compressed);
        }
        archive += data;
    };
    for (const Entry& entry : stored) {
        // The aggregate must be built before local() runs, as archive.size() is then still the
        // offset of this entry's header. Size and packed size are equal because method 0 stores
        // the bytes as they are.
        const Header h{entry.name,
                       quint32(crc32(0, reinterpret_cast<const Bytef*>(entry.data.constData()),
                                     uInt(entry.data.size()))),
                       quint64(entry.data.size()),
                       quint64(entry.data.size()),
                       quint64(archive.size()),
                       0};
        headers.append(h);
        local(h, entry.data, false);
    }
    quint32 crc = 0;
    const QByteArray zeros = DeflatedZeros(chunks, crc);
    // `chunks` << 20 turns MiB into bytes: 10240 gives 10737418240. The 8 is deflate. As above,
    // the offset is taken before local() appends the entry.
    const Header bomb{
        name, crc, quint64(zeros.size()), quint64(chunks) << 20, quint64(archive.size()), 8};
    headers.append(bomb);
    local(bomb, zeros, true);
    // Where the directory starts, taken once all entries are written and before its first header;
    // both its length and the end record depend on it.
    const quint64 central = quint64(archive.size());
    for (const Header& h : headers) {
        // Decided by the size, so the small entries keep plain 32-bit fields. 4095 MiB still fits
        // in them, and 4096 MiB, 4294967296 bytes, is the first that does not.
        const bool zip64 = h.size > 0xFFFFFFFF;
        Append32(archive, 0x02014b50);
        Append16(archive, 45);
        Append16(archive, zip64 ? 45 : 20);
        Append16(archive, 0);
        Append16(archive, quint16(h.method));
        Append32(archive, 0);
        Append32(archive, h.crc);
        Append32(archive, zip64 ? 0xFFFFFFFF : quint32(h.compressed));
        Append32(archive, zip64 ? 0xFFFFFFFF : quint32(h.size));
        Append16(archive, quint16(h.name.size()));
        Append16(archive, zip64 ? 20 : 0);
        Append16(archive, 0); // comment
        Append16(archive, 0); // disk
        Append16(archive, 0); // internal attributes
        Append32(archive, 0); // external attributes
        // Offsets stay 32-bit: the archive itself is only about 10 MB, however much its last entry
        // unpacks to. For the same reason no ZIP64 end record is written.
        Append32(archive, quint32(h.offset));
        archive += h.name;
        if (zip64) {
            Append16(archive, 0x0001);
            Append16(archive, 16);
            Append64(archive, h.size);
            Append64(archive, h.compressed);
        }
    }
    // Has to be taken before the end record is appended, or that record would count as part of the
    // directory.
    const quint64 centralSize = quint64(archive.size()) - central;
    Append32(archive, 0x06054b50);
    // Two 16-bit fields in one: this disk's number and the disk where the directory starts, both 0
    // for an archive in one file.
    Append32(archive, 0);
    // The number of entries appears twice, once for this disk and once for the whole archive: here
    // the four of the catalogue and the one of zeros, 5.
    Append16(archive, quint16(headers.size()));
    Append16(archive, quint16(headers.size()));
    Append32(archive, quint32(centralSize));
    Append32(archive, quint32(central));
    Append16(archive, 0);
    return archive;
}

// Each finding's file of a check of the archive "p.zip" as the check of the unpacked folder
// names it; the archive's own findings, on other entries or on the whole archive, left out.
QStringList AsUnpacked(const QStringList& lines, const QString& top)
{
    // For top "ZRV" the prefix is "p.zip:ZRV/", so "p.zip:ZRV/RAF.txt:1:15: warning" becomes
    // "RAF.txt:1:15: warning", as the check of the folder prints it.
    const QString prefix = QStringLiteral("p.zip:") + (top.isEmpty() ? QString() : top + u'/');
    QStringList mapped;
    // With an empty top the prefix is just "p.zip:", which the archive's own line "p.zip: warning:
    // ..." also starts with; the second test, for the space after the colon, keeps that line out.
    // The summary does not start with the archive's name and so drops out as well.
    for (const QString& line : lines)
        if (line.startsWith(prefix) && !line.startsWith(QStringLiteral("p.zip: ")))
            mapped.append(line.mid(prefix.size()));
    return mapped;
}

// What was checked, the summary's start: the counts of findings differ by the archive's own.
QString Checked(const QStringList& lines)
{
    // Takes the last line up to its first colon: "1 country, 1 fighter, 1 record, 1 sight: 1
    // error, ..." gives the four counts. No lines give an empty string.
    return lines.isEmpty() ? QString() : lines.last().section(u':', 0, 0);
}

} // namespace

// Lets addColumn and QFETCH carry these two types through the data table. The macro specialises a
// template of Qt's, so it stands outside the unnamed namespace.
Q_DECLARE_METATYPE(Entries)
Q_DECLARE_METATYPE(Damage)

class ZipCheckTest : public QObject
{
    Q_OBJECT

private slots:
    // QTest pairs each slot with its _data slot by name and runs the tests in the order declared
    // here. bombOfZeros measures all child processes that have ended so far, so what it measures
    // takes in the tests declared before it.
    void archiveFindings_data();
    void archiveFindings();
    void sameAsUnpacked_data();
    void sameAsUnpacked();
    void bombOfZeros();
    void writesNothing();
    void codePages();
    void toldByContent_data();
    void toldByContent();
    void committedTable_data();
    void committedTable();
};

// Each row gives the exact lines in their printed order: findings on single entries, then where
// the catalogue lies, then findings in the catalogue, then the summary. Status 1 goes with at
// least one error, and status 2 with an archive that could not be opened. A new, renamed or
// dropped row also changes the files that committedTable reads and the number of them it expects.
void ZipCheckTest::archiveFindings_data()
{
    QTest::addColumn<Entries>("entries");
    QTest::addColumn<Damage>("damage");
    QTest::addColumn<QStringList>("expected"); // every line printed, "p.zip" the archive
    QTest::addColumn<int>("status");

    const QString summary = QStringLiteral("1 country, 1 fighter, 1 record, 1 sight: ");
    // In "RAF.txt:1:15" the 15 is the column where the sight's name starts: "Spitfire," takes
    // columns 1 to 9 and "1940," 10 to 14.
    const QStringList good = {
        "p.zip: note: the catalogue is the folder \"ZRV\": unzip the archive into the "
        "simulator's folder",
        "p.zip:ZRV/RAF.txt:1:15: warning: sight \"Revi\" has no preview \"Sights/Revi.bmp\": "
        "Nopic.bmp shows in its place",
        "p.zip:ZRV/Nopic.bmp: error: the file is missing: choosing sight \"Revi\", whose preview "
        "cannot be shown, would end ZRV with \"ZRV has to close\"",
    };
    // Takes the first list by value, so `plain` stays unchanged for the rows that follow.
    const auto with = [](Entries entries, const Entries& more) { return entries + more; };
    const Entries plain = Catalogue("ZRV");
    QTest::newRow("no catalogue")
        << Entries{{"ZRV/years.txt", "1940\r\n"}} << Damage::None
        << QStringList{"p.zip: error: the archive holds no catalogue: no folder in it holds "
                       "countries.txt",
                       "0 countries, 0 fighters, 0 records, 0 sights: 1 error, 0 warnings, 0 notes"}
        << 1;
    // Both catalogues are whole, yet the counts are all 0 and no line tells of a place, since
    // neither is checked. "Old/ZRV" is expected first although its entries come last in the
    // archive.
    QTest::newRow("two catalogues")
        << with(plain, Catalogue("Old/ZRV")) << Damage::None
        << QStringList{"p.zip:Old/ZRV/countries.txt: error: the archive holds 2 catalogues, in "
                       "\"Old/ZRV\", \"ZRV\": a pack holds one, and none of them is checked",
                       "p.zip:ZRV/countries.txt: error: the archive holds 2 catalogues, in "
                       "\"Old/ZRV\", \"ZRV\": a pack holds one, and none of them is checked",
                       "0 countries, 0 fighters, 0 records, 0 sights: 2 errors, 0 warnings, 0 "
                       "notes"}
        << 1;
    // A lone 0x82 is not valid UTF-8, so the name goes in unflagged. The byte is é in both code
    // pages, so the message needs only one name. The extra file also brings the note that no
    // record names it.
    QTest::newRow("code page 437 name")
        << with(plain, {{"ZRV/Sights/Caf\x82.spt", "sight"}}) << Damage::None
        << QStringList{"p.zip:ZRV/Sights/Café.spt: warning: the name is not flagged as UTF-8: "
                       "Windows unpacks it as \"ZRV/Sights/Café.spt\" in code pages 437 and 850, "
                       "and other unzippers in their own code page, so the catalogue may not find "
                       "it; zip the pack with UTF-8 names",
                       "p.zip: note: the catalogue is the folder \"ZRV\": unzip the archive into "
                       "the simulator's folder",
                       "p.zip:ZRV/RAF.txt:1:15: warning: sight \"Revi\" has no preview "
                       "\"Sights/Revi.bmp\": Nopic.bmp shows in its place",
                       "p.zip:ZRV/Nopic.bmp: error: the file is missing: choosing sight \"Revi\", "
                       "whose preview cannot be shown, would end ZRV with \"ZRV has to close\"",
                       "p.zip:ZRV/Sights/Café.spt: note: no record names the sight \"Café\": ZRV "
                       "never uses this file",
                       "1 country, 1 fighter, 1 record, 1 sight: 1 error, 2 warnings, 2 notes"}
        << 1;
    // Here the byte 0x9B is ¢ in code page 437 and ø in 850, so the message gives both names, and
    // later findings use the 437 one. A hex escape in a literal swallows every hex digit after it:
    // the r ends this one, but a letter from a to f would not.
    QTest::newRow("code pages 437 and 850 differ")
        << with(plain, {{"ZRV/Sights/S\x9Bren.spt", "sight"}}) << Damage::None
        << QStringList{"p.zip:ZRV/Sights/S¢ren.spt: warning: the name is not flagged as UTF-8: "
                       "Windows unpacks it as \"ZRV/Sights/S¢ren.spt\" in code page 437 and as "
                       "\"ZRV/Sights/Søren.spt\" in 850, and other unzippers in their own code "
                       "page, so the catalogue may not find it; zip the pack with UTF-8 names",
                       "p.zip: note: the catalogue is the folder \"ZRV\": unzip the archive into "
                       "the simulator's folder",
                       "p.zip:ZRV/RAF.txt:1:15: warning: sight \"Revi\" has no preview "
                       "\"Sights/Revi.bmp\": Nopic.bmp shows in its place",
                       "p.zip:ZRV/Nopic.bmp: error: the file is missing: choosing sight \"Revi\", "
                       "whose preview cannot be shown, would end ZRV with \"ZRV has to close\"",
                       "p.zip:ZRV/Sights/S¢ren.spt: note: no record names the sight \"S¢ren\": ZRV "
                       "never uses this file",
                       "1 country, 1 fighter, 1 record, 1 sight: 1 error, 2 warnings, 2 notes"}
        << 1;
    // The same name as in the 437 row, now as the two UTF-8 bytes C3 A9: the warning about the
    // flag goes, and the count of warnings falls from 2 to 1.
    QTest::newRow("UTF-8 name")
        << with(plain, {{"ZRV/Sights/Caf\xC3\xA9.spt", "sight"}}) << Damage::None
        << QStringList{"p.zip: note: the catalogue is the folder \"ZRV\": unzip the archive into "
                       "the simulator's folder",
                       "p.zip:ZRV/RAF.txt:1:15: warning: sight \"Revi\" has no preview "
                       "\"Sights/Revi.bmp\": Nopic.bmp shows in its place",
                       "p.zip:ZRV/Nopic.bmp: error: the file is missing: choosing sight \"Revi\", "
                       "whose preview cannot be shown, would end ZRV with \"ZRV has to close\"",
                       "p.zip:ZRV/Sights/Café.spt: note: no record names the sight \"Café\": ZRV "
                       "never uses this file",
                       "1 country, 1 fighter, 1 record, 1 sight: 1 error, 1 warning, 2 notes"}
        << 1;
    QTest::newRow("case twins")
        << with(plain, {{"ZRV/SIGHTS/revi.SPT", "other"}}) << Damage::None
        << QStringList{"p.zip:ZRV/SIGHTS/revi.SPT: error: the entry differs from "
                       "\"ZRV/Sights/Revi.spt\" only in letter case: Windows unpacks both into one "
                       "file",
                       "p.zip: note: the catalogue is the folder \"ZRV\": unzip the archive into "
                       "the simulator's folder",
                       "p.zip:ZRV/RAF.txt:1:15: warning: sight \"Revi\" has no preview "
                       "\"Sights/Revi.bmp\": Nopic.bmp shows in its place",
                       "p.zip:ZRV/Nopic.bmp: error: the file is missing: choosing sight \"Revi\", "
                       "whose preview cannot be shown, would end ZRV with \"ZRV has to close\"",
                       "1 country, 1 fighter, 1 record, 1 sight: 2 errors, 1 warning, 1 note"}
        << 1;
    // Going down into ZRV and up twice ends one level above the folder unzipped into. A single
    // ".." would only have led back to that folder.
    QTest::newRow("climbs out")
        << with(plain, {{"ZRV/../../evil.txt", "x"}}) << Damage::None
        << QStringList{"p.zip:ZRV/../../evil.txt: error: the entry would land outside the folder "
                       "it is unzipped into: the name leads out of its folder with \"..\", but "
                       "every name a catalogue gives lies inside it",
                       "p.zip: note: the catalogue is the folder \"ZRV\": unzip the archive into "
                       "the simulator's folder",
                       "p.zip:ZRV/RAF.txt:1:15: warning: sight \"Revi\" has no preview "
                       "\"Sights/Revi.bmp\": Nopic.bmp shows in its place",
                       "p.zip:ZRV/Nopic.bmp: error: the file is missing: choosing sight \"Revi\", "
                       "whose preview cannot be shown, would end ZRV with \"ZRV has to close\"",
                       "1 country, 1 fighter, 1 record, 1 sight: 2 errors, 1 warning, 1 note"}
        << 1;
    QTest::newRow("absolute")
        << with(plain, {{"/etc/evil.txt", "x"}}) << Damage::None
        << QStringList{"p.zip:/etc/evil.txt: error: the entry would land outside the folder it is "
                       "unzipped into: the name is absolute, but every name a catalogue gives lies "
                       "inside its folder",
                       "p.zip: note: the catalogue is the folder \"ZRV\": unzip the archive into "
                       "the simulator's folder",
                       "p.zip:ZRV/RAF.txt:1:15: warning: sight \"Revi\" has no preview "
                       "\"Sights/Revi.bmp\": Nopic.bmp shows in its place",
                       "p.zip:ZRV/Nopic.bmp: error: the file is missing: choosing sight \"Revi\", "
                       "whose preview cannot be shown, would end ZRV with \"ZRV has to close\"",
                       "1 country, 1 fighter, 1 record, 1 sight: 2 errors, 1 warning, 1 note"}
        << 1;
    QTest::newRow("drive letter")
        << with(plain, {{"C:\\evil.txt", "x"}}) << Damage::None
        << QStringList{"p.zip:C:\\evil.txt: error: the entry would land outside the folder it is "
                       "unzipped into: the name is absolute, but every name a catalogue gives lies "
                       "inside its folder",
                       "p.zip: note: the catalogue is the folder \"ZRV\": unzip the archive into "
                       "the simulator's folder",
                       "p.zip:ZRV/RAF.txt:1:15: warning: sight \"Revi\" has no preview "
                       "\"Sights/Revi.bmp\": Nopic.bmp shows in its place",
                       "p.zip:ZRV/Nopic.bmp: error: the file is missing: choosing sight \"Revi\", "
                       "whose preview cannot be shown, would end ZRV with \"ZRV has to close\"",
                       "1 country, 1 fighter, 1 record, 1 sight: 2 errors, 1 warning, 1 note"}
        << 1;
    // The same climb as above with backslashes, which Windows takes as separators; the name is
    // printed with them unchanged.
    QTest::newRow("backslashes climb")
        << with(plain, {{"ZRV\\..\\..\\evil.txt", "x"}}) << Damage::None
        << QStringList{"p.zip:ZRV\\..\\..\\evil.txt: error: the entry would land outside the "
                       "folder it is unzipped into: the name leads out of its folder with \"..\", "
                       "but every name a catalogue gives lies inside it",
                       "p.zip: note: the catalogue is the folder \"ZRV\": unzip the archive into "
                       "the simulator's folder",
                       "p.zip:ZRV/RAF.txt:1:15: warning: sight \"Revi\" has no preview "
                       "\"Sights/Revi.bmp\": Nopic.bmp shows in its place",
                       "p.zip:ZRV/Nopic.bmp: error: the file is missing: choosing sight \"Revi\", "
                       "whose preview cannot be shown, would end ZRV with \"ZRV has to close\"",
                       "1 country, 1 fighter, 1 record, 1 sight: 2 errors, 1 warning, 1 note"}
        << 1;
    Entries link = plain;
    // Index 3 is Sights/Revi.spt in Catalogue's list. A record names that sight, so the entry
    // yields two errors, one for itself and one for the record that cannot use it; with the
    // missing Nopic.bmp that makes three.
    link[3].link = true;
    link[3].data = "../../../etc/passwd";
    QTest::newRow("link")
        << link << Damage::None
        << QStringList{"p.zip:ZRV/Sights/Revi.spt: error: the entry is a symbolic link: an "
                       "unzipper on Windows makes none, and elsewhere it leads out of the pack; "
                       "zip the file it leads to instead",
                       "p.zip: note: the catalogue is the folder \"ZRV\": unzip the archive into "
                       "the simulator's folder",
                       "p.zip:ZRV/RAF.txt:1:15: error: sight \"Revi\" has no file "
                       "\"Sights/Revi.spt\" that can be read: the file cannot be read (it is a "
                       "symbolic link, which an unzipper on Windows makes none of): Load Gunsight "
                       "would end ZRV with \"ZRV has to close\"",
                       "p.zip:ZRV/RAF.txt:1:15: warning: sight \"Revi\" has no preview "
                       "\"Sights/Revi.bmp\": Nopic.bmp shows in its place",
                       "p.zip:ZRV/Nopic.bmp: error: the file is missing: choosing sight \"Revi\", "
                       "whose preview cannot be shown, would end ZRV with \"ZRV has to close\"",
                       "1 country, 1 fighter, 1 record, 1 sight: 3 errors, 1 warning, 1 note"}
        << 1;
    Entries encrypted = plain;
    encrypted[3].encrypted = true;
    QTest::newRow("encrypted")
        << encrypted << Damage::None
        << QStringList{"p.zip:ZRV/Sights/Revi.spt: error: the entry is encrypted: unzipping it "
                       "asks for a password, and ZRV cannot read it",
                       "p.zip: note: the catalogue is the folder \"ZRV\": unzip the archive into "
                       "the simulator's folder",
                       "p.zip:ZRV/RAF.txt:1:15: error: sight \"Revi\" has no file "
                       "\"Sights/Revi.spt\" that can be read: the file cannot be read (the "
                       "archive's entry is encrypted): Load Gunsight would end ZRV with \"ZRV has "
                       "to close\"",
                       "p.zip:ZRV/RAF.txt:1:15: warning: sight \"Revi\" has no preview "
                       "\"Sights/Revi.bmp\": Nopic.bmp shows in its place",
                       "p.zip:ZRV/Nopic.bmp: error: the file is missing: choosing sight \"Revi\", "
                       "whose preview cannot be shown, would end ZRV with \"ZRV has to close\"",
                       "1 country, 1 fighter, 1 record, 1 sight: 3 errors, 1 warning, 1 note"}
        << 1;
    Entries bzip2 = plain;
    // libzip can pack and unpack this method where it is built with bzip2, so the row holds the
    // check to what Windows can unpack, not to what libzip can.
    bzip2[3].method = ZIP_CM_BZIP2;
    QTest::newRow("bzip2")
        << bzip2 << Damage::None
        << QStringList{"p.zip:ZRV/Sights/Revi.spt: error: the entry is compressed by bzip2, which "
                       "Windows' own unzipper cannot unpack: zip it stored or with deflate",
                       "p.zip: note: the catalogue is the folder \"ZRV\": unzip the archive into "
                       "the simulator's folder",
                       "p.zip:ZRV/RAF.txt:1:15: error: sight \"Revi\" has no file "
                       "\"Sights/Revi.spt\" that can be read: the file cannot be read (the "
                       "archive's entry is compressed by bzip2, which Windows' own unzipper cannot "
                       "unpack): Load Gunsight would end ZRV with \"ZRV has to close\"",
                       "p.zip:ZRV/RAF.txt:1:15: warning: sight \"Revi\" has no preview "
                       "\"Sights/Revi.bmp\": Nopic.bmp shows in its place",
                       "p.zip:ZRV/Nopic.bmp: error: the file is missing: choosing sight \"Revi\", "
                       "whose preview cannot be shown, would end ZRV with \"ZRV has to close\"",
                       "1 country, 1 fighter, 1 record, 1 sight: 3 errors, 1 warning, 1 note"}
        << 1;
    Entries bomb = plain;
    // Put in front because the damage rewrites the sizes of the first entry only. The 4 MiB of
    // zeros then declare 100 bytes. As Nopic.bmp is now present, its error changes from a missing
    // file to one that is not a picture.
    bomb.prepend({"ZRV/Nopic.bmp", QByteArray(4 << 20, '\0')});
    QTest::newRow("more than declared")
        << bomb << Damage::FirstSizeDeclaredSmall
        << QStringList{"p.zip:ZRV/Nopic.bmp: error: the entry unpacks to more than the 100 bytes "
                       "it declares: zrv-check reads only those",
                       "p.zip: note: the catalogue is the folder \"ZRV\": unzip the archive into "
                       "the simulator's folder",
                       "p.zip:ZRV/RAF.txt:1:15: warning: sight \"Revi\" has no preview "
                       "\"Sights/Revi.bmp\": Nopic.bmp shows in its place",
                       "p.zip:ZRV/Nopic.bmp: error: the file is not a picture that can be shown "
                       "(Unsupported image format): choosing sight \"Revi\", whose preview cannot "
                       "be shown, would end ZRV with \"ZRV has to close\"",
                       "1 country, 1 fighter, 1 record, 1 sight: 2 errors, 1 warning, 1 note"}
        << 1;
    // Neither damaged archive prints a finding or a summary; archiveFindings expects the reason on
    // standard error whenever the status is 2.
    QTest::newRow("central directory cut") << plain << Damage::CentralCut << QStringList{} << 2;
    QTest::newRow("central directory scrambled")
        << plain << Damage::CentralScrambled << QStringList{} << 2;
    // The catalogue with nothing added: the base that the other rows add their own findings to.
    QTest::newRow("catalogue in a folder")
        << Catalogue("ZRV") << Damage::None
        << (good + QStringList{summary + "1 error, 1 warning, 1 note"}) << 1;
}

void ZipCheckTest::archiveFindings()
{
    QFETCH(Entries, entries);
    QFETCH(Damage, damage);
    QFETCH(QStringList, expected);
    QFETCH(int, status);
    QTemporaryDir scratch;
    QVERIFY(scratch.isValid());
    WriteZip(scratch.filePath(QStringLiteral("p.zip")), entries);
    DamageZip(scratch.filePath(QStringLiteral("p.zip")), damage);
    // The table the Windows program is held to under Wine, and the fuzzer's seeds: each
    // archive in fuzz/seeds-zip, what it prints in tests/windows/zip-table, written where this
    // names the top of a source tree.
    const QString table = qEnvironmentVariable("ZRV_WRITE_ZIP_TABLE");
    // Rows become file names with hyphens for spaces: "case twins" gives case-twins.zip and
    // case-twins.txt. The text comes from the expected values, before the check runs, so a row
    // that goes on to fail has still been written.
    if (!table.isEmpty()) {
        const QString row = QString::fromUtf8(QTest::currentDataTag()).replace(u' ', u'-');
        const QString archive =
            table + QStringLiteral("/fuzz/seeds-zip/") + row + QStringLiteral(".zip");
        // QFile::copy does not overwrite an existing file, so the old archive has to go first. Nor
        // does it make folders, so fuzz/seeds-zip must be there already.
        QFile::remove(archive);
        QVERIFY(QFile::copy(scratch.filePath(QStringLiteral("p.zip")), archive));
        WriteFileOrFail(
            table + QStringLiteral("/tests/windows/zip-table/") + row + QStringLiteral(".txt"),
            (expected + QStringList{QStringLiteral("status %1").arg(status)}).join(u'\n').toUtf8() +
                '\n');
    }
    const Run run = RunCheck({QStringLiteral("p.zip")}, scratch.path());
    QCOMPARE(run.lines, expected);
    // The damaged rows expect no lines, which a program that did not start would give as well;
    // there the status, 2 against -1, tells the two apart.
    QCOMPARE(run.status, status);
    // A damaged archive is told on its own line, as nothing checked.
    QCOMPARE(run.errors, status == 2
                             ? QByteArray("zrv-check: the archive \"p.zip\" is damaged: Not "
                                          "a zip archive\n")
                             : QByteArray());
}

// Only a catalogue exactly one folder deep gets a note; at the top of the archive or two deep, the
// finding is a warning.
void ZipCheckTest::sameAsUnpacked_data()
{
    QTest::addColumn<QString>("top");   // the catalogue's folder in the archive
    QTest::addColumn<QString>("where"); // the archive's finding on where it lies
    QTest::newRow("depth 0") << QString()
                             << "p.zip: warning: the catalogue lies at the top of the archive, in "
                                "no folder of its own: unzip the archive into a new folder inside "
                                "the simulator's folder, not into the simulator's folder itself";
    QTest::newRow("depth 1") << "ZRV"
                             << "p.zip: note: the catalogue is the folder \"ZRV\": unzip the "
                                "archive into the simulator's folder";
    QTest::newRow("depth 2") << "MyPack/ZRV"
                             << "p.zip: warning: the catalogue is the folder \"MyPack/ZRV\", 2 "
                                "folders deep: unzipped into the simulator's folder, it lies in no "
                                "folder of it; unzip the folder \"MyPack/ZRV\" alone into the "
                                "simulator's folder";
}

// The same pack, checked in its archive and unpacked, is found alike, but for the archive's own.
void ZipCheckTest::sameAsUnpacked()
{
    QFETCH(QString, top);
    QFETCH(QString, where);
    QTemporaryDir scratch;
    QVERIFY(scratch.isValid());
    const QString archive = scratch.filePath(QStringLiteral("p.zip"));
    const Entries entries = DemoEntries(top.toUtf8());
    // Guards against a demo folder that could not be read: two checks of next to nothing could
    // agree with each other.
    QVERIFY(entries.size() > 10);
    WriteZip(archive, entries);
    const QString unpacked = scratch.filePath(QStringLiteral("unpacked"));
    Unpack(archive, unpacked);

    const Run zipped = RunCheck({QStringLiteral("p.zip")}, scratch.path());
    // The folder handed over is the catalogue's own, not the one unzipped into, since the check of
    // a folder names files relative to that folder.
    const Run folder = RunCheck({top.isEmpty() ? unpacked : unpacked + u'/' + top});
    // The two runs are held to each other and not to a fixed status, so a change to the demo's
    // findings need not be repeated here.
    QCOMPARE(zipped.status, folder.status);
    // value(0) gives an empty string where nothing was printed, so the test then fails with a
    // message instead of reading past the end.
    QCOMPARE(zipped.lines.value(0), where);
    // Leaves out the summary, whose counts of findings differ by the archive's own finding;
    // Checked compares the part of it that must agree.
    const QStringList findings = folder.lines.mid(0, folder.lines.size() - 1);
    QCOMPARE(AsUnpacked(zipped.lines, top), findings);
    QCOMPARE(Checked(zipped.lines), Checked(folder.lines));
    // The findings compared are the ones the pack was made to show.
    QVERIFY2(findings.join(u'\n').contains(QStringLiteral("as \"Sights/K-14.SPT\" only by ignoring "
                                                          "letter case")),
             qPrintable(findings.join(u'\n')));
    QVERIFY(findings.contains(QStringLiteral("Sights/Unused.spt: note: no record names the sight "
                                             "\"Unused\": ZRV never uses this file")));
}

// A 10 GiB entry of zeros in an archive of 10 MB: read only up to the bound, in little memory.
void ZipCheckTest::bombOfZeros()
{
    QTemporaryDir scratch;
    QVERIFY(scratch.isValid());
    const Entries catalogue = Catalogue("ZRV");
    const QByteArray bytes = ZipWithZeros(catalogue, "ZRV/Sights/Revi.bmp", 10240);
    // The shift binds tighter than the comparison, so the bound is 20 MiB. It shows that the zeros
    // went in packed.
    QVERIFY(bytes.size() < 20 << 20);
    WriteFileOrFail(scratch.filePath(QStringLiteral("p.zip")), bytes);
    const Run run = RunCheck({QStringLiteral("p.zip")}, scratch.path());
    const QStringList expected = {
        "p.zip:ZRV/Sights/Revi.bmp: warning: the entry unpacks to 10737418240 bytes, more than "
        "the 16 MiB that zrv-check reads of an entry: it is read only that far",
        "p.zip: note: the catalogue is the folder \"ZRV\": unzip the archive into the "
        "simulator's folder",
        "p.zip:ZRV/RAF.txt:1:15: warning: the preview \"Sights/Revi.bmp\" of sight \"Revi\" "
        "cannot be shown (the archive's entry unpacks to 10737418240 bytes, more than the 16 MiB "
        "that zrv-check reads of an entry): Nopic.bmp shows in its place",
        "p.zip:ZRV/Nopic.bmp: error: the file is missing: choosing sight \"Revi\", whose preview "
        "cannot be shown, would end ZRV with \"ZRV has to close\"",
        "1 country, 1 fighter, 1 record, 1 sight: 1 error, 2 warnings, 1 note",
    };
    QCOMPARE(run.lines, expected);
    QCOMPARE(run.status, 1);
    // Every child so far, this check the largest: far below the 256 MB any archive may take.
    rusage usage{};
    // For ended children ru_maxrss is the peak of the largest one, not a sum, and Linux counts it
    // in KiB: 128 * 1024 is 128 MiB. RunCheck has waited for its child, without which that child
    // would not be counted.
    QCOMPARE(getrusage(RUSAGE_CHILDREN, &usage), 0);
#ifdef ZRV_SANITIZE
    const long bound = 256 * 1024; // AddressSanitizer's shadow and quarantine beside it
#else
    const long bound = 128 * 1024;
#endif
    QVERIFY2(usage.ru_maxrss < bound, qPrintable(QString::number(usage.ru_maxrss)));
}

// Checking an archive writes nothing: not beside it, not in the working folder, not in the
// temporary folder or the home folder it is given.
void ZipCheckTest::writesNothing()
{
    QTemporaryDir scratch;
    QVERIFY(scratch.isValid());
    WriteZip(scratch.filePath(QStringLiteral("p.zip")), DemoEntries("ZRV"));
    QVERIFY(QDir(scratch.path()).mkpath(QStringLiteral("tmp")));
    QVERIFY(QDir(scratch.path()).mkpath(QStringLiteral("home")));
    // One string for each file and folder below the scratch folder: path, size and time of last
    // change in UTC to the millisecond. A file made and removed again inside tmp or home still
    // shows, as it changes that folder's time.
    const auto everything = [&] {
        QStringList found;
        QDirIterator it(scratch.path(),
                        QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            it.next();
            found.append(it.filePath() + u' ' + QString::number(it.fileInfo().size()) + u' ' +
                         it.fileInfo().lastModified().toUTC().toString(Qt::ISODateWithMs));
        }
        // QDirIterator promises no order, so the list is sorted before two of them can be
        // compared.
        found.sort();
        return found;
    };
    const QStringList before = everything();
    // The archive, tmp and home. The folders have to be made before this first listing, or they
    // would count as changes.
    QCOMPARE(before.size(), 3);
    QProcess check;
    // Starts from the test's own environment, as libraries may be found through it, and replaces
    // just the two folders. RunCheck has no way to set an environment, so the process is started
    // here.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("TMPDIR"), scratch.filePath(QStringLiteral("tmp")));
    environment.insert(QStringLiteral("HOME"), scratch.filePath(QStringLiteral("home")));
    check.setProcessEnvironment(environment);
    check.setWorkingDirectory(scratch.path());
    check.start(QStringLiteral(ZRV_CHECK), {QStringLiteral("p.zip")});
    QVERIFY(check.waitForFinished(60000));
    QCOMPARE(check.exitCode(), 0);
    // Shows that the pack was really checked to the end; a program that stopped early would also
    // have written nothing.
    QVERIFY(check.readAllStandardOutput().contains("10 sights"));
    QCOMPARE(everything(), before);
}

// The names Windows shows for an entry without the UTF-8 flag, held to ICU's code pages.
void ZipCheckTest::codePages()
{
    for (const char* page : {"ibm-437", "ibm-850"}) {
        UErrorCode error = U_ZERO_ERROR;
        UConverter* converter = ucnv_open(page, &error);
        QVERIFY2(U_SUCCESS(error), page);
        // The counter is an int because 0xFF + 1 would wrap in a byte and the loop would not end.
        for (int byte = 0x80; byte < 0x100; ++byte) {
            const char in = char(byte);
            UChar out[4];
            // ICU functions return at once when handed a code that already tells of a failure, so
            // the code is cleared before each conversion.
            error = U_ZERO_ERROR;
            ucnv_reset(converter);
            // Each byte must give exactly one UTF-16 unit: 0x9B, for one, gives U+00A2 in 437 and
            // U+00F8 in 850.
            QCOMPARE(ucnv_toUChars(converter, out, 4, &in, 1, &error), 1);
            const QString ours = qstrcmp(page, "ibm-437") == 0
                                     ? DecodeCodePage437(QByteArray(1, in))
                                     : DecodeCodePage850(QByteArray(1, in));
            // ICU's IBM table gives 0xE6 of code page 437 as the Greek mu; Windows' own, which
            // its unzipper uses, as the micro sign, as in 850.
            const QChar expected =
                qstrcmp(page, "ibm-437") == 0 && byte == 0xE6 ? QChar(u'\u00B5') : QChar(out[0]);
            QCOMPARE(ours, QString(expected));
        }
        ucnv_close(converter);
    }
    // The lower half is ASCII in both.
    QCOMPARE(DecodeCodePage437("Revi 1940.spt"), QStringLiteral("Revi 1940.spt"));
    QCOMPARE(DecodeCodePage850("Revi 1940.spt"), QStringLiteral("Revi 1940.spt"));
}

void ZipCheckTest::toldByContent_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("zip");
    QTest::addColumn<int>("status");
    // QTest takes a bare string literal in a row as a QString, so the values of this column are
    // written out as QByteArray.
    QTest::addColumn<QByteArray>("errors");
    // Status 1 is not a refusal of the file: the catalogue has no Nopic.bmp, which is an error in
    // any archive that holds it.
    QTest::newRow("a zip by any name") << "pack.dat" << true << 1 << QByteArray();
    QTest::newRow("a zip without extension") << "pack" << true << 1 << QByteArray();
    QTest::newRow("text named .zip")
        << "pack.zip" << false << 2
        << QByteArray("zrv-check: \"pack.zip\" is neither a folder nor a zip archive\n");
}

// A zip is told by its signature, not by its name.
void ZipCheckTest::toldByContent()
{
    QFETCH(QString, name);
    QFETCH(bool, zip);
    QFETCH(int, status);
    QFETCH(QByteArray, errors);
    QTemporaryDir scratch;
    QVERIFY(scratch.isValid());
    if (zip)
        WriteZip(scratch.filePath(name), Catalogue("ZRV"));
    else
        WriteFileOrFail(scratch.filePath(name), "RAF\r\n");
    const Run run = RunCheck({name}, scratch.path());
    QCOMPARE(run.status, status);
    QCOMPARE(run.errors, errors);
    // For a zip the first line is enough to show that the file was opened as an archive; the
    // remaining findings are held in archiveFindings.
    if (zip)
        QCOMPARE(run.lines.value(0), name + QStringLiteral(": note: the catalogue is the folder "
                                                           "\"ZRV\": unzip the archive into the "
                                                           "simulator's folder"));
    else
        QCOMPARE(run.lines, QStringList());
}

void ZipCheckTest::committedTable_data()
{
    QTest::addColumn<QString>("archive");
    QTest::addColumn<QString>("expected");
    const QDir table(QStringLiteral(ZRV_SOURCE "/tests/windows/zip-table"));
    const QStringList rows = table.entryList({QStringLiteral("*.txt")}, QDir::Files, QDir::Name);
    // Each text file names its archive: chopping the four characters of ".txt" from
    // "case-twins.txt" gives "case-twins.zip" in the seeds' folder.
    for (const QString& row : rows)
        QTest::newRow(qPrintable(row)) << QStringLiteral(ZRV_SOURCE "/fuzz/seeds-zip/") +
                                              row.chopped(4) + QStringLiteral(".zip")
                                       << table.filePath(row);
}

// The archives and findings the Windows program is held to under Wine are those the table above
// makes and finds here.
void ZipCheckTest::committedTable()
{
    QFETCH(QString, archive);
    // Counted against a fixed number because the rows come from the folder itself: a file gone
    // from it would otherwise just be one row fewer. The number is that of the rows in
    // archiveFindings_data and has to change with them.
    QFETCH(QString, expected);
    // Every row of the table above, none left out.
    QCOMPARE(QFileInfo(expected).dir().entryList({QStringLiteral("*.txt")}, QDir::Files).size(),
             17);
    QTemporaryDir scratch;
    QVERIFY(scratch.isValid());
    // The archive is copied under the name "p.zip" because the expected lines start with that
    // name.
    QVERIFY(QFile::copy(archive, scratch.filePath(QStringLiteral("p.zip"))));
    const Run run = RunCheck({QStringLiteral("p.zip")}, scratch.path());
    QFile file(expected);
    QVERIFY(file.open(QIODevice::ReadOnly));
    // Puts the text together in the same form in which archiveFindings writes it: the lines, then
    // "status N", then a line feed. A damaged archive's file therefore holds just "status 2". The
    // two places must change together.
    QCOMPARE((run.lines + QStringList{QStringLiteral("status %1").arg(run.status)}).join(u'\n') +
                 u'\n',
             QString::fromUtf8(file.readAll()));
}

// Runs the tests under a QCoreApplication, so no display is needed. The moc file has to be
// included below because the class with Q_OBJECT is declared in a source file and not in a header.
QTEST_GUILESS_MAIN(ZipCheckTest)
#include "tst_zip_check.moc"
