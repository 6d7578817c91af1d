#pragma once

#include "Finding.h"

#include <QHash>
#include <QList>

// What the checker has found so far. A file of millions of records may repeat one mistake in
// every record; only the first few of each kind in a file are kept, the rest only counted,
// so that memory follows the mistakes made, not the size of the file.
class FindingList
{
public:
    static constexpr int KeptPerKindAndFile = 20;

    // Strict: every warning counts as an error, and is printed as one.
    explicit FindingList(bool strict = false) : strict_(strict) {}

    // What tells one kind of finding apart from others, for the limit.
    enum class Kind {
        // The lists, and the start they end.
        ListMissing,
        ListDamaged,
        StartFails,
        // The country files and their records.
        CountryFileMissing,
        CountryFileUnreadable,
        CountryFileDamaged,
        FighterSplit,
        RecordTwice,
        YearNotListed,
        FirstFighterEmpty,
        // The files the records need.
        SightFileMissing,
        SightFileEmpty,
        PreviewMissing,
        PreviewUnreadable,
        Placeholder,
        UnusedCountryFile,
        UnusedSightFile,
        LetterCaseList,
        LetterCaseCountryFile,
        LetterCaseSightFile,
        LetterCasePreview,
        LetterCasePlaceholder,
        // A file's form, and names.
        BlankLine,
        TrailingSpaces,
        TextAfterQuote,
        UndefinedByte,
        LoneLf,
        LoneCr,
        Name,
        DeviceName,
        // A pack as it is shared, a zip archive: its own findings.
        ArchiveCatalogue,
        ArchiveOutside,
        ArchiveLink,
        ArchiveUnpackable,
        ArchiveCaseTwin,
        ArchiveCodePage,
        ArchiveSize,
        ArchiveDamaged,
    };

    // The text is made only for a finding that is kept: one left out costs only its count.
    template <typename MakeText>
    void add(Kind kind, Severity severity, const QString& file, qint64 line, qint64 column,
             MakeText&& text)
    {
        if (count(kind, severity, file))
            kept_.append({severity, file, line, column, text()});
    }

    // Adds what `other` found, with its counts, each file named with `prefix` before it (a
    // catalogue's findings in an archive: "Pack.zip:ZRV/").
    void append(const FindingList& other, const QString& prefix);

    const QList<Finding>& kept() const { return kept_; }
    qint64 count(Severity severity) const { return counts_[int(severity)]; }
    qint64 leftOut() const { return leftOut_; }

private:
    // Counts the finding, strict turning a warning into an error; true when it is kept.
    bool count(Kind kind, Severity& severity, const QString& file);

    bool strict_;
    QList<Finding> kept_;
    QHash<std::pair<Kind, QString>, int> perKindAndFile_;
    qint64 counts_[3] = {};
    qint64 leftOut_ = 0;
};

inline size_t qHash(FindingList::Kind kind, size_t seed = 0) noexcept
{
    return qHash(int(kind), seed);
}
