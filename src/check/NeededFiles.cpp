// Which files the reachable records need: each sight's file and preview, the placeholder, the
// files nothing uses, and the files found only by ignoring letter case.
#include "CatalogueChecker.h"

#include "EmptySight.h"
#include "PictureCheck.h"
#include "PreviewPicture.h"

#include <algorithm>

namespace
{

// Adds to `taken` the entries of `folder` that ZRV takes for the file `name`: its own where it
// has one, else every entry that differs from it only in letter case (the one that is found,
// or the several that refuse it alike).
void markTaken(QSet<QString>& taken, FolderListings& listings, const QString& folder,
               const QString& name)
{
    QString reason;
    const QStringList* same = listings.sameIgnoringCase(folder, name, reason);
    if (!same)
        return;
    if (same->contains(name))
        taken.insert(name);
    else
        for (const QString& entry : *same)
            taken.insert(entry);
}

// The files of `folder` whose names end in one of `extensions` (letter case aside) and that
// are not `taken`: regular files and links to them, not hidden, sorted by name with letter case
// ignored.
QStringList untakenFiles(FolderListings& listings, const QString& folder, QChar separator,
                         const QStringList& extensions, const QSet<QString>& taken)
{
    QString reason;
    const QStringList* names = listings.names(folder, reason);
    if (!names)
        return {};
    QStringList files;
    for (const QString& name : *names) {
        const bool named =
            std::any_of(extensions.cbegin(), extensions.cend(), [&](const QString& e) {
                return name.size() > e.size() &&
                       SameNameIgnoringCase(QStringView(name).right(e.size()), e);
            });
        if (!named || name.startsWith(u'.') || taken.contains(name) ||
            !listings.isFile(folder, separator, name))
            continue;
        files.append(name);
    }
    std::stable_sort(files.begin(), files.end(),
                     [](const QString& a, const QString& b) { return a.toLower() < b.toLower(); });
    return files;
}

} // namespace

void CatalogueChecker::useSight(const QString& sight, const QString& fileName,
                                FieldReader::Place at)
{
    // Records of one sight mostly follow each other.
    if (sight == lastSight_)
        return;
    lastSight_ = sight;
    const QString name = SightFileName(sight, QString());
    bool& checked = sightNames_[name];
    if (!checked) {
        checked = true;
        checkSight(name, fileName, at);
    }
}

void CatalogueChecker::nameSight(const QString& sight)
{
    // A record repeated a million times costs no more than a look at its sight.
    if (sight == lastSight_ || sight == lastNamedSight_)
        return;
    lastNamedSight_ = sight;
    const QString name = SightFileName(sight, QString());
    if (!sightNames_.contains(name))
        sightNames_.insert(name, false);
}

// Once per sight, at the first record that names it; `name` is the sight's name without the
// leading spaces its file name drops.
void CatalogueChecker::checkSight(const QString& name, const QString& fileName,
                                  FieldReader::Place at)
{
    const QString sightFile =
        CatalogueName::SightsFolder + u'/' + name + CatalogueName::SightExtension;
    const QString preview =
        CatalogueName::SightsFolder + u'/' + name + CatalogueName::PictureExtension;
    checkName(name, QStringLiteral("sight"), fileName, at);
    checkDeviceName(name, QStringLiteral("sight"), {sightFile, preview}, fileName, at);

    const QString fatal = QStringLiteral(": Load Gunsight would end ZRV with \"ZRV has to "
                                         "close\"");
    try {
        const FoundFile found =
            FindSightFile(layout_, name, QStringLiteral(".spt"), FileRole::Sight, &listings_);
        const std::unique_ptr<QIODevice> file = OpenDeviceForReading(found, FileRole::Sight);
        try {
            RefuseAnEmptySight(*file, found.path);
        } catch (const FileFailure& empty) {
            add(FindingList::Kind::SightFileEmpty, Severity::Error, fileName, at, [&] {
                // The window's own reason, as for every file it refuses.
                return QStringLiteral("sight %1 has no file %2 that can be installed: %3")
                           .arg(Quoted(name), Quoted(sightFile), empty.reason()) +
                       fatal;
            });
        }
        noteLetterCase(found, sightFile, FindingList::Kind::LetterCaseSightFile, fileName, at);
    } catch (const FileFailure& failure) {
        add(FindingList::Kind::SightFileMissing, Severity::Error, fileName, at, [&] {
            if (failure.isFileNotFound())
                return QStringLiteral("sight %1 has no file %2%3")
                           .arg(Quoted(name), Quoted(sightFile), BeyondMissing(failure)) +
                       fatal;
            return QStringLiteral("sight %1 has no file %2 that can be read: %3")
                       .arg(Quoted(name), Quoted(sightFile), failure.reason()) +
                   fatal;
        });
    }

    std::optional<FileFailure> previewFailure;
    try {
        const FoundFile found =
            FindSightFile(layout_, name, QStringLiteral(".bmp"), FileRole::Preview, &listings_);
        previewFailure = PictureFailure(found);
        if (!previewFailure) {
            noteLetterCase(found, preview, FindingList::Kind::LetterCasePreview, fileName, at);
            return;
        }
    } catch (const FileFailure& failure) {
        previewFailure = failure;
    }
    const FileFailure& failure = *previewFailure;
    if (failure.code() == FailureCode::InvalidPicture)
        add(FindingList::Kind::PreviewUnreadable, Severity::Warning, fileName, at, [&] {
            return QStringLiteral("the preview %1 of sight %2 is not a picture that can be "
                                  "shown: Nopic.bmp shows in its place")
                .arg(Quoted(preview), Quoted(name));
        });
    else if (failure.isFileNotFound())
        add(FindingList::Kind::PreviewMissing, Severity::Warning, fileName, at, [&] {
            return QStringLiteral("sight %1 has no preview %2%3: Nopic.bmp shows in its place")
                .arg(Quoted(name), Quoted(preview), BeyondMissing(failure));
        });
    else
        add(FindingList::Kind::PreviewUnreadable, Severity::Warning, fileName, at, [&] {
            return QStringLiteral("the preview %1 of sight %2 cannot be shown (%3): Nopic.bmp "
                                  "shows in its place")
                .arg(Quoted(preview), Quoted(name), failure.reason());
        });
    if (sightWithoutPreview_.isNull())
        sightWithoutPreview_ = name;
}

void CatalogueChecker::checkPlaceholder()
{
    const QString& fileName = CatalogueName::Placeholder;
    std::optional<FileFailure> failure;
    try {
        const FoundFile found =
            FindCatalogueFile(layout_, fileName, FileRole::Placeholder, &listings_);
        // Read as the window reads it, so that a failure gives the window's own reason.
        failure = PictureFailure(found);
        if (!failure) {
            noteLetterCase(found, fileName, FindingList::Kind::LetterCasePlaceholder, {}, {});
            return;
        }
    } catch (const FileFailure& refused) {
        failure = refused;
    }
    const QString what = failure->isFileNotFound()
                             ? QStringLiteral("the file is missing") + BeyondMissing(*failure)
                             : failure->reason();
    if (!sightWithoutPreview_.isNull())
        add(FindingList::Kind::Placeholder, Severity::Error, fileName, [&] {
            return what +
                   QStringLiteral(": choosing sight %1, whose preview cannot be shown, would "
                                  "end ZRV with \"ZRV has to close\"")
                       .arg(Quoted(sightWithoutPreview_));
        });
    else
        add(FindingList::Kind::Placeholder, Severity::Warning, fileName, [&] {
            return what + QStringLiteral(": every preview can be shown now, but a sight added "
                                         "without one would end ZRV");
        });
}

void CatalogueChecker::noteUnusedFiles()
{
    // The release's own files, which its read-me has unzipped beside the lists.
    QSet<QString> taken = {QStringLiteral("README.txt"), QStringLiteral("LICENSE.txt")};
    for (const QString& list : {CatalogueName::CountriesList, CatalogueName::YearsList})
        markTaken(taken, listings_, layout_.DataFolder, list);
    for (const QString& file : std::as_const(countryFiles_))
        markTaken(taken, listings_, layout_.DataFolder, file);
    for (const QString& name : untakenFiles(listings_, layout_.DataFolder, layout_.separator,
                                            {CatalogueName::CountryExtension}, taken))
        add(FindingList::Kind::UnusedCountryFile, Severity::Note, name, [&] {
            return QStringLiteral("countries.txt names no country %1: ZRV never reads this file")
                .arg(Quoted(name.chopped(4)));
        });

    // The folder the sights' files are found in, under its own name.
    QString sights;
    try {
        sights = FindSightsFolder(layout_, &listings_);
    } catch (const FileFailure&) {
        return; // each sight's lookup has said why
    }
    if (sights.isEmpty())
        return;
    const QString folder = layout_.DataFolder + layout_.separator + sights;
    QSet<QString> takenSights;
    for (auto named = sightNames_.cbegin(); named != sightNames_.cend(); ++named)
        for (const QString& extension :
             {CatalogueName::SightExtension, CatalogueName::PictureExtension})
            markTaken(takenSights, listings_, folder, named.key() + extension);
    for (const QString& name : untakenFiles(
             listings_, folder, layout_.separator,
             {CatalogueName::SightExtension, CatalogueName::PictureExtension}, takenSights))
        add(FindingList::Kind::UnusedSightFile, Severity::Note, sights + u'/' + name, [&] {
            return QStringLiteral("no record names the sight %1: ZRV never uses this file")
                .arg(Quoted(name.chopped(4)));
        });
}

// A file found only by ignoring letter case, as Windows finds it; ZRV finds it so on every
// system, so it is a note. The lookup tells each part's name as its folder lists it, since a
// system that ignores letter case itself (Windows) opens the file under the name as given.
void CatalogueChecker::noteLetterCase(const FoundFile& found, const QString& fileName,
                                      FindingList::Kind kind, const QString& referrer,
                                      FieldReader::Place at)
{
    if (found.exactName)
        return;
    const QString text = QStringLiteral("%1 is found as %2 only by ignoring letter case, as "
                                        "Windows does; ZRV finds it so on every system")
                             .arg(Quoted(fileName), Quoted(found.parts.join(u'/')));
    if (referrer.isEmpty())
        add(kind, Severity::Note, fileName, [&] { return text; });
    else
        add(kind, Severity::Note, referrer, at, [&] { return text; });
}
