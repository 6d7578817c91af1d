#pragma once

// The checker's own: the class behind CheckCatalogue (CatalogueCheck.h), for its sources
// only. Its work is split by job: which records a player can reach (ReachableRecords.cpp),
// which files those records need (NeededFiles.cpp), and the notes on a file's form
// (FormNotes.cpp).
#include "CatalogueCheck.h"

#include "FieldReader.h"
#include "FileLookup.h"
#include "FolderLayout.h"
#include "FolderListings.h"

#include <QHash>
#include <QSet>
#include <QStringList>

#include <optional>

// A count with its noun: "1 record", "2 records".
inline QString Plural(qint64 n, const char* one, const char* many)
{
    return QString::number(n) + u' ' + QLatin1String(n == 1 ? one : many);
}

// What the failure of a missing file tells beyond that nothing is there, as " (why)": that its
// name is a link to nothing; "" for a file that is simply not there.
inline QString BeyondMissing(const FileFailure& failure)
{
    return failure.isBehindLink() ? QStringLiteral(" (%1)").arg(failure.reason()) : QString();
}

class CatalogueChecker
{
public:
    CatalogueChecker(FolderLayout folders, bool strict);
    CheckResult run();

private:
    struct Entry {
        QString name;
        FieldReader::Place place;
    };
    struct Record {
        QString fighter, year, sight;
        FieldReader::Place at, yearAt, sightAt;
    };
    // What has been seen of one fighter of the country file at hand: the line of the first
    // record for each year, the year by its number, so that a fighter of many records costs
    // little more than their count.
    struct FighterSeen {
        qint64 firstRunLine = 0;
        bool listed = false;
        QList<std::pair<int, qint64>> years; // while there are few
        QHash<int, qint64> linesByYear;      // once there are many
        std::optional<qint64> recordFor(int year) const;
        void add(int year, qint64 line);
    };

    // A record with no fighter name before any named fighter of its file: the fighter list
    // does not show it, yet picking an empty fighter listed anywhere else finds it.
    struct UnlistedRecord {
        QString fileName, sight;
        FieldReader::Place at, sightAt;
    };

    // A list file's entries, each name once, where it first stands: an entry repeated
    // costs a count, not a copy.
    struct ListEntries {
        QList<Entry> firstOfEach;
        QSet<QString> names;
        qint64 count = 0; // every entry, repeated ones too
    };

    // Which records a player can reach (ReachableRecords.cpp).
    std::optional<ListEntries> readList(const QString& fileName);
    // A list file missing or damaged: ZRV ends at start, and reads no other file.
    void startFails(const QString& listFile);
    void checkCountry(const Entry& country);
    void checkRecords(FieldReader& reader, const QString& fileName, const QString& country);
    void checkRecord(const QString& fileName, const Record& r, FighterSeen& seen, bool unlisted);
    void emptyFighterListed();
    void settleUnlistedRecords();
    void settleUnlistedRecord(const UnlistedRecord& r);
    int yearNumber(const QString& year);

    // Which files the reachable records need (NeededFiles.cpp).
    // The sight of a record some picks reach: its files are checked once.
    void useSight(const QString& sight, const QString& fileName, FieldReader::Place at);
    // The sight of a record no picks reach: named, so its files are not unused, but unchecked.
    void nameSight(const QString& sight);
    void checkSight(const QString& name, const QString& fileName, FieldReader::Place at);
    void checkPlaceholder();
    void noteUnusedFiles();
    void noteLetterCase(const FoundFile& found, const QString& fileName, FindingList::Kind kind,
                        const QString& referrer, FieldReader::Place at);

    // The notes on a file's form, and on names (FormNotes.cpp).
    void observeField(const FieldReader& reader, const QString& field, const QString& fileName);
    void observeFile(const FieldReader& reader, const QString& fileName);
    void checkName(const QString& name, const QString& what, const QString& fileName,
                   FieldReader::Place at);
    // `files`: the files the name gives, as findings name them; one is enough to judge them.
    void checkDeviceName(const QString& name, const QString& what, const QStringList& files,
                         const QString& fileName, FieldReader::Place at);

    // The text is made only for a finding that is kept.
    template <typename MakeText>
    void add(FindingList::Kind kind, Severity severity, const QString& file, FieldReader::Place at,
             MakeText&& text)
    {
        result_.findings.add(kind, severity, file, at.line, at.column, text);
    }
    template <typename MakeText>
    void add(FindingList::Kind kind, Severity severity, const QString& file, MakeText&& text)
    {
        result_.findings.add(kind, severity, file, 0, 0, text);
    }

    FolderLayout layout_;
    FolderListings listings_; // every lookup's, so that each folder is listed once a run
    bool folderFound_;        // the catalogue folder opened
    CheckResult result_;
    QString startFailsAt_; // the first list file that ends ZRV at start, or ""
    std::optional<QSet<QString>> years_;
    QSet<QString> countryFiles_;      // the file names of the countries listed, but for those
                                      // not there
    QHash<QString, bool> sightNames_; // every sight named, leading spaces dropped: checked?
    QString sightWithoutPreview_;     // the first sight named whose preview cannot be shown
    QHash<QString, FighterSeen> fighters_;
    QHash<QString, int> yearNumbers_;       // every year of a record, numbered as first seen
    std::optional<QString> lastSight_;      // the sight last checked, as read
    std::optional<QString> lastNamedSight_; // the sight last named by a record none reach
    bool emptyFighterListed_ = false;       // some fighter list shows an empty fighter
    QList<UnlistedRecord> unlisted_;        // while none does
};
