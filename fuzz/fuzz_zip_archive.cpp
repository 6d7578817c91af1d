// The zip reader on each input taken as an archive, and the checker on the catalogue in it.
// Whatever the bytes, the reader must end within libFuzzer's bounds of time and memory, and:
//  - an archive it opens has the entries of a directory that the plain model (ZipModel.h)
//    reads from some end-of-directory record of the file (unless it holds a ZIP64 one): the same
//    names byte for byte, the UTF-8 flag (or an ASCII name), the method of every entry not
//    encrypted, the encryption bit, a Unix link's mode and the size declared where it fits in 32
//    bits;
//  - no entry unpacks past the bound it is asked for;
//  - the check of the archive names every finding's file by the archive, and its summary counts
//    the findings it printed and those it left out.
#include "ArchiveCheck.h"
#include "FuzzInput.h"
#include "ZipArchive.h"
#include "ZipModel.h"

#include <QFile>

#include <algorithm>

namespace
{

bool sameEntries(const QList<ZipEntry>& read, const QList<zipmodel::Entry>& model)
{
    if (read.size() != model.size())
        return false;
    for (qsizetype i = 0; i < read.size(); ++i) {
        const ZipEntry& r = read.at(i);
        const zipmodel::Entry& m = model.at(i);
        // The Unicode Path field's name replaces the one the directory holds.
        if (m.unicodePathField)
            continue;
        const bool ascii =
            std::all_of(m.name.cbegin(), m.name.cend(), [](char c) { return quint8(c) < 0x80; });
        // Method 99 is WinZip's AES, which libzip takes for encryption whatever the flags say.
        const bool encrypted = (m.flags & 1) != 0 || m.method == 99;
        const bool link = (m.madeBy >> 8) == 3 && ((m.external >> 16) & 0170000) == 0120000;
        if (r.rawName != m.name || r.utf8 != (ascii || (m.flags & 0x800) != 0) ||
            r.encrypted != encrypted || (!encrypted && r.method != m.method) || r.link != link ||
            (m.size != 0xFFFFFFFF && r.declared != qint64(m.size)))
            return false;
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QString path = WriteFuzzInput(data, size);
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    auto file = std::make_unique<QFile>(path);
    Expect(file->open(QIODevice::ReadOnly), "the input cannot be opened");
    QString reason;
    const std::unique_ptr<ZipArchive> zip = ZipArchive::open(std::move(file), reason);
    if (zip) {
        const QList<QList<zipmodel::Entry>> directories = zipmodel::Directories(bytes);
        Expect(zipmodel::HasZip64End(bytes) || std::any_of(directories.cbegin(), directories.cend(),
                                                           [&](const QList<zipmodel::Entry>& d) {
                                                               return sameEntries(zip->entries(),
                                                                                  d);
                                                           }),
               "the entries differ from every directory the model reads");
        for (const ZipEntry& entry : zip->entries()) {
            const qint64 limit = std::min<qint64>(entry.declared, 4096) + 1;
            QByteArray kept;
            const qint64 n = zip->unpack(entry, limit, &kept, reason);
            Expect(n <= limit, "an entry unpacked past its bound");
            Expect(n < 0 || kept.size() == n, "the bytes kept are not those unpacked");
        }
    } else {
        Expect(!reason.isEmpty(), "a damaged archive without a reason");
    }

    auto again = std::make_unique<QFile>(path);
    Expect(again->open(QIODevice::ReadOnly), "the input cannot be opened again");
    const std::optional<CheckResult> result =
        CheckArchive(std::move(again), QStringLiteral("p.zip"), false, reason);
    Expect(result.has_value() == (zip != nullptr), "the check and the reader disagree on damage");
    if (result) {
        qint64 counted[3] = {};
        for (const Finding& finding : result->findings.kept()) {
            Expect(finding.file == u"p.zip" || finding.file.startsWith(u"p.zip:"),
                   "a finding not named by the archive");
            ++counted[int(finding.severity)];
        }
        const FindingList& f = result->findings;
        Expect(f.count(Severity::Error) + f.count(Severity::Warning) + f.count(Severity::Note) ==
                   counted[0] + counted[1] + counted[2] + f.leftOut(),
               "the counts are not the findings printed and left out");
    }
    return 0;
}
