/*
 * Checks a zipped pack in two passes. The first goes over the archive's entries, splits each name
 * into path parts, reports what is wrong with the entry itself and remembers where a countries.txt
 * lies. If exactly one folder holds one, the second pass hands the entries below it to a
 * ZipCatalogue, which stands in for a folder on disk, and CheckCatalogue works on that. Both sets
 * of findings end in one list. The ZipCatalogue keeps pointers to the ZipArchive's entries, so the
 * archive has to outlive it.
 */
#include "ArchiveCheck.h"

#include "ArchiveCatalogue.h"
#include "FieldReader.h"
#include "FileLookup.h"
#include "FileNameCase.h"
#include "FileOpening.h"
#include "OemCodePages.h"
#include "ZipArchive.h"

#include <QMap>

// The header spells the cap out as a number of its own; this stops the build if the field reader's
// limit changes without it.
static_assert(ArchiveEntryCap == FieldReader::MaxFileSize);

namespace
{

constexpr int Stored = 0;
constexpr int Deflate = 8;

bool unpackable(const ZipEntry& entry)
{
    return !entry.encrypted && (entry.method == Stored || entry.method == Deflate);
}

// The catalogue's entries, read out of the archive when the lookup finds them.
class ZipCatalogue : public ArchiveCatalogue
{
public:
    explicit ZipCatalogue(const ZipArchive& zip) : zip_(zip) {}

    // `parts` is the path relative to the catalogue folder. Folders have no bytes to read, so they
    // get no place in entries_; a second file of the very same path replaces the first there.
    void addEntry(const QStringList& parts, const ZipEntry& entry)
    {
        add(parts, entry.folder ? Kind::Folder : entry.link ? Kind::Link : Kind::File);
        if (!entry.folder)
            entries_.insert(parts.join(u'/'), &entry);
    }

    QByteArray read(const QString& path, FileRole role, const QString& shown) const override
    {
        const ZipEntry* entry = entries_.value(path);
        if (!entry)
            throw FileFailure::missing(role, shown);
        // Encryption comes before unpackable(), which is false for an encrypted entry too and
        // would blame the compression method instead.
        if (entry->encrypted)
            Refuse(role, shown, QStringLiteral("the archive's entry is encrypted"));
        if (!unpackable(*entry))
            Refuse(role, shown,
                   QStringLiteral("the archive's entry is compressed by %1, which Windows' own "
                                  "unzipper cannot unpack")
                       .arg(ZipArchive::MethodName(entry->method)));
        // Judged by the declared size, before anything is unpacked. An entry of exactly 16 MiB
        // (16777216 bytes) still passes; one byte more is refused whole, not cut short.
        if (entry->declared > ArchiveEntryCap)
            throw FileFailure(FailureCode::FileTooLarge, role, shown,
                              QStringLiteral("the archive's entry unpacks to %1 bytes, more than "
                                             "the %2 MiB that zrv-check reads of an entry")
                                  .arg(entry->declared)
                                  .arg(ArchiveEntryCap >> 20));
        QByteArray bytes;
        QString reason;
        // No more than it declares: what a bomb adds past that is never read.
        if (zip_.unpack(*entry, entry->declared, &bytes, reason) < 0)
            Refuse(role, shown,
                   QStringLiteral("the archive's entry cannot be unpacked: ") + reason);
        return bytes;
    }

private:
    const ZipArchive& zip_;
    QHash<QString, const ZipEntry*> entries_;
};

QString quotedPath(const QStringList& parts)
{
    return Quoted(parts.join(u'/'));
}

// The archive's own findings on one entry; false when the entry is not unpacked where it should
// be, so that no catalogue is looked for in it.
bool checkEntry(const ZipArchive& zip, const ZipEntry& entry, const QString& file,
                FindingList& findings)
{
    using Kind = FindingList::Kind;
    // Both readings are shown only when they differ: byte 0x82 is é in either code page, but 0x9B
    // is ¢ in 437 and ø in 850. The checks go on after this warning, so the entry can get a second
    // finding.
    if (!entry.utf8) {
        const QString in437 = DecodeCodePage437(entry.rawName);
        const QString in850 = DecodeCodePage850(entry.rawName);
        findings.add(Kind::ArchiveCodePage, Severity::Warning, file, 0, 0, [&] {
            const QString shows =
                in437 == in850
                    ? QStringLiteral("as %1 in code pages 437 and 850").arg(Quoted(in437))
                    : QStringLiteral("as %1 in code page 437 and as %2 in 850")
                          .arg(Quoted(in437), Quoted(in850));
            return QStringLiteral("the name is not flagged as UTF-8: Windows unpacks it %1, and "
                                  "other unzippers in their own code page, so the catalogue may "
                                  "not find it; zip the pack with UTF-8 names")
                .arg(shows);
        });
    }
    // Links are sorted out first, so an encrypted link is reported as a link only, and its content
    // is not unpacked.
    if (entry.link) {
        findings.add(Kind::ArchiveLink, Severity::Error, file, 0, 0, [] {
            return QStringLiteral("the entry is a symbolic link: an unzipper on Windows makes "
                                  "none, and elsewhere it leads out of the pack; zip the file "
                                  "it leads to instead");
        });
        return true;
    }
    if (entry.encrypted) {
        findings.add(Kind::ArchiveUnpackable, Severity::Error, file, 0, 0, [] {
            return QStringLiteral("the entry is encrypted: unzipping it asks for a password, "
                                  "and ZRV cannot read it");
        });
        return true;
    }
    if (!unpackable(entry)) {
        findings.add(Kind::ArchiveUnpackable, Severity::Error, file, 0, 0, [&] {
            return QStringLiteral("the entry is compressed by %1, which Windows' own unzipper "
                                  "cannot unpack: zip it stored or with deflate")
                .arg(ZipArchive::MethodName(entry.method));
        });
        return true;
    }
    if (entry.folder)
        return true;
    QString reason;
    // One byte past the smaller size is enough to show an overrun without unpacking further. An
    // entry declaring 100 bytes gets a limit of 101, and a result of 101 is reported as too much.
    // One declaring 20 MiB stops at 16 MiB + 1, still below its declared size, so it falls through
    // to the warning about the cap.
    const qint64 limit = std::min(entry.declared, ArchiveEntryCap) + 1;
    const qint64 unpacked = zip.unpack(entry, limit, nullptr, reason);
    if (unpacked < 0)
        findings.add(Kind::ArchiveDamaged, Severity::Error, file, 0, 0,
                     [&] { return QStringLiteral("the entry cannot be unpacked: ") + reason; });
    else if (unpacked > entry.declared)
        findings.add(Kind::ArchiveSize, Severity::Error, file, 0, 0, [&] {
            return QStringLiteral("the entry unpacks to more than the %1 bytes it declares: "
                                  "zrv-check reads only those")
                .arg(entry.declared);
        });
    else if (entry.declared > ArchiveEntryCap)
        findings.add(Kind::ArchiveSize, Severity::Warning, file, 0, 0, [&] {
            return QStringLiteral("the entry unpacks to %1 bytes, more than the %2 MiB that "
                                  "zrv-check reads of an entry: it is read only that far")
                .arg(entry.declared)
                .arg(ArchiveEntryCap >> 20);
        });
    return true;
}

// Where the catalogue lies, and into which folder the player unzips it.
void noteWhereItLies(const QStringList& folder, const QString& file, FindingList& findings)
{
    using Kind = FindingList::Kind;
    // ZRV/countries.txt gives a size of 1: unzipped into the simulator's folder, the catalogue is
    // a folder directly inside it. Pack/ZRV/countries.txt gives 2 and would land one level too
    // low. A strict run turns both warnings into errors.
    if (folder.size() == 1)
        findings.add(Kind::ArchiveCatalogue, Severity::Note, file, 0, 0, [&] {
            return QStringLiteral("the catalogue is the folder %1: unzip the archive into the "
                                  "simulator's folder")
                .arg(quotedPath(folder));
        });
    else if (folder.isEmpty())
        findings.add(Kind::ArchiveCatalogue, Severity::Warning, file, 0, 0, [] {
            return QStringLiteral("the catalogue lies at the top of the archive, in no folder "
                                  "of its own: unzip the archive into a new folder inside the "
                                  "simulator's folder, not into the simulator's folder itself");
        });
    else
        findings.add(Kind::ArchiveCatalogue, Severity::Warning, file, 0, 0, [&] {
            return QStringLiteral("the catalogue is the folder %1, %2 folders deep: unzipped "
                                  "into the simulator's folder, it lies in no folder of it; "
                                  "unzip the folder %1 alone into the simulator's folder")
                .arg(quotedPath(folder))
                .arg(folder.size());
        });
}

// Strictly below: the folder's own entry has as many parts as `folder` and is left out, so the
// caller's mid() leaves at least one part. The size test also keeps at(i) in range.
bool below(const QStringList& parts, const QStringList& folder)
{
    if (parts.size() <= folder.size())
        return false;
    // Letter case is set aside because entries of one folder may spell it differently,
    // ZRV/countries.txt beside zrv/france.txt, and Windows unpacks them together.
    for (qsizetype i = 0; i < folder.size(); ++i)
        if (!SameNameIgnoringCase(parts.at(i), folder.at(i)))
            return false;
    return true;
}

} // namespace

std::optional<CheckResult> CheckArchive(std::unique_ptr<QFile> file, const QString& shown,
                                        bool strict, QString& reason)
{
    const std::unique_ptr<ZipArchive> zip = ZipArchive::open(std::move(file), reason);
    if (!zip)
        return std::nullopt;
    CheckResult result{FindingList(strict), {}};
    FindingList& findings = result.findings;

    // Each entry's parts as an unzipper on Windows makes them; entries that would land outside
    // stand for nothing of the catalogue.
    QList<std::pair<const ZipEntry*, QStringList>> placed;
    QHash<QString, QString> byLetterCase; // the first entry's name for each path, letter case aside
    QMap<QString, QStringList> catalogues; // the folders holding countries.txt, by letter case
    for (const ZipEntry& entry : zip->entries()) {
        const QString at = shown + u':' + entry.name;
        QStringList parts;
        try {
            parts = NameParts(entry.name, FileRole::CountryFile, at);
        } catch (const FileFailure& failure) {
            findings.add(FindingList::Kind::ArchiveOutside, Severity::Error, at, 0, 0, [&] {
                return QStringLiteral("the entry would land outside the folder it is unzipped "
                                      "into: %1")
                    .arg(failure.reason());
            });
            // Neither unpacked nor placed, so a countries.txt out there does not count as a
            // catalogue.
            continue;
        }
        checkEntry(*zip, entry, at, findings);
        if (parts.isEmpty())
            continue;
        placed.append({&entry, parts});
        if (entry.folder)
            continue;
        // The key folds letter case, so ZRV/a.txt and ZRV/A.txt meet under one key and the second
        // is reported against the first. The first name stays, so a third spelling is compared
        // with it too. Two entries of the very same name are not reported here.
        const QString key = NameCaseKey(parts.join(u'/'));
        const auto first = byLetterCase.constFind(key);
        if (first == byLetterCase.cend())
            byLetterCase.insert(key, entry.name);
        else if (*first != entry.name)
            findings.add(FindingList::Kind::ArchiveCaseTwin, Severity::Error, at, 0, 0, [&] {
                return QStringLiteral("the entry differs from %1 only in letter case: Windows "
                                      "unpacks both into one file")
                    .arg(Quoted(*first));
            });
        // A link named countries.txt marks no catalogue. For one at the top of the archive the
        // folder is an empty list. Keying by letter case makes ZRV and zrv one catalogue, not two;
        // the later spelling is kept.
        if (!entry.link && SameNameIgnoringCase(parts.last(), CatalogueName::CountriesList)) {
            const QStringList folder = parts.mid(0, parts.size() - 1);
            catalogues.insert(NameCaseKey(folder.join(u'/')), folder);
        }
    }

    if (catalogues.isEmpty()) {
        findings.add(FindingList::Kind::ArchiveCatalogue, Severity::Error, shown, 0, 0, [] {
            return QStringLiteral("the archive holds no catalogue: no folder in it holds "
                                  "countries.txt");
        });
        return result;
    }
    // Each catalogue gets an error at its own countries.txt. Nothing tells which one is meant, so
    // CheckCatalogue is not run and the counts stay at zero.
    if (catalogues.size() > 1) {
        QStringList named;
        for (const QStringList& folder : std::as_const(catalogues))
            named.append(folder.isEmpty() ? QStringLiteral("its top") : quotedPath(folder));
        for (const QStringList& folder : std::as_const(catalogues)) {
            const QString at = shown + u':' +
                               (folder.isEmpty() ? QString() : folder.join(u'/') + u'/') +
                               CatalogueName::CountriesList;
            findings.add(FindingList::Kind::ArchiveCatalogue, Severity::Error, at, 0, 0, [&] {
                return QStringLiteral("the archive holds %1 catalogues, in %2: a pack holds "
                                      "one, and none of them is checked")
                    .arg(catalogues.size())
                    .arg(named.join(QStringLiteral(", ")));
            });
        }
        return result;
    }

    const QStringList folder = catalogues.first();
    noteWhereItLies(folder, shown, findings);
    auto catalogue = std::make_shared<ZipCatalogue>(*zip);
    // The catalogue folder's own parts are cut off: with the catalogue in Pack/ZRV, the entry
    // Pack/ZRV/france.txt is added as france.txt.
    for (const auto& [entry, parts] : std::as_const(placed))
        if (below(parts, folder))
            catalogue->addEntry(parts.mid(folder.size()), *entry);
    const QString inArchive = folder.join(u'/');
    // `strict` has to be passed on, because append() takes over severities and counts as they are.
    CheckResult checked =
        CheckCatalogue(ArchiveFolders(catalogue, shown + u':' + inArchive), strict);
    // The prefix turns a finding's france.txt into Pack.zip:ZRV/france.txt, or into
    // Pack.zip:france.txt for a catalogue at the top.
    findings.append(checked.findings,
                    shown + u':' + (inArchive.isEmpty() ? QString() : inArchive + u'/'));
    result.counts = checked.counts;
    return result;
}
