// Which files the reachable records need: each sight's file and preview, the placeholder, the
// files nothing uses, and the files found only by ignoring letter case.
#include "CatalogueChecker.h"

#include "PictureCheck.h"

#include <QDir>
#include <QFileInfo>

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
    checkName(name, QStringLiteral("sight"), fileName, at);

    const QString sightFile = QStringLiteral("Sights/") + name + QStringLiteral(".spt");
    const QString fatal = QStringLiteral(": Load Gunsight would end ZRV with \"ZRV has to "
                                         "close\"");
    try {
        const FoundFile found =
            FindSightFile(layout_, name, QStringLiteral(".spt"), FileRole::Sight, &listings_);
        QFile file;
        OpenForReading(file, found, FileRole::Sight);
        if (file.size() == 0)
            add(FindingList::Kind::SightFileEmpty, Severity::Error, fileName, at, [&] {
                return QStringLiteral("the sight file %1 of sight %2 is empty")
                           .arg(Quoted(sightFile), Quoted(name)) +
                       fatal;
            });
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

    const QString preview = QStringLiteral("Sights/") + name + QStringLiteral(".bmp");
    std::optional<FileFailure> previewFailure;
    try {
        const FoundFile found =
            FindSightFile(layout_, name, QStringLiteral(".bmp"), FileRole::Preview, &listings_);
        switch (CheckPicture(found)) {
        case PictureState::Readable:
            noteLetterCase(found, preview, FindingList::Kind::LetterCasePreview, fileName, at);
            return;
        case PictureState::Missing: // gone since it was found
        case PictureState::Unreadable:
            add(FindingList::Kind::PreviewUnreadable, Severity::Warning, fileName, at, [&] {
                return QStringLiteral("the preview %1 of sight %2 is not a picture that can be "
                                      "shown: Nopic.bmp shows in its place")
                    .arg(Quoted(preview), Quoted(name));
            });
            break;
        }
    } catch (const FileFailure& failure) {
        if (failure.isFileNotFound())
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
    }
    if (sightWithoutPreview_.isNull())
        sightWithoutPreview_ = name;
}

void CatalogueChecker::checkPlaceholder()
{
    const QString fileName = QStringLiteral("Nopic.bmp");
    QString what;
    try {
        const FoundFile found =
            FindCatalogueFile(layout_, fileName, FileRole::Placeholder, &listings_);
        if (CheckPicture(found) == PictureState::Readable) {
            noteLetterCase(found, fileName, FindingList::Kind::LetterCasePlaceholder, {}, {});
            return;
        }
        what = QStringLiteral("the file is not a picture that can be shown");
    } catch (const FileFailure& failure) {
        what = failure.isFileNotFound()
                   ? QStringLiteral("the file is missing") + BeyondMissing(failure)
                   : failure.reason();
    }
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
    // The lists, and the release's own files, which its read-me has unzipped beside them.
    const QStringList notCountryFiles = {QStringLiteral("countries.txt"),
                                         QStringLiteral("years.txt"), QStringLiteral("README.txt"),
                                         QStringLiteral("LICENSE.txt")};
    const auto usedInOtherCase = [this](const QString& folder, const QString& name) {
        return foundInOtherCase_.contains(QFileInfo(QDir(folder), name).absoluteFilePath());
    };
    for (const QString& name : QDir(layout_.DataFolder).entryList({"*.txt"}, QDir::Files)) {
        if (!notCountryFiles.contains(name) && !countryFiles_.contains(name) &&
            !usedInOtherCase(layout_.DataFolder, name))
            add(FindingList::Kind::UnusedCountryFile, Severity::Note, name, [&] {
                return QStringLiteral(
                           "countries.txt names no country %1: ZRV never reads this file")
                    .arg(Quoted(name.chopped(4)));
            });
    }
    for (const QString& name :
         QDir(layout_.SightsFolder).entryList({"*.spt", "*.bmp"}, QDir::Files)) {
        if (!sightNames_.contains(name.chopped(4)) && !usedInOtherCase(layout_.SightsFolder, name))
            add(FindingList::Kind::UnusedSightFile, Severity::Note,
                QStringLiteral("Sights/") + name, [&] {
                    return QStringLiteral("no record names the sight %1: ZRV never uses this file")
                        .arg(Quoted(name.chopped(4)));
                });
    }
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
    // It is in use here, so it is not one of the files that nothing uses.
    foundInOtherCase_.insert(
        QFileInfo(QDir(layout_.DataFolder), found.parts.join(u'/')).absoluteFilePath());
    const QString text = QStringLiteral("%1 is found as %2 only by ignoring letter case, as "
                                        "Windows does; ZRV finds it so on every system")
                             .arg(Quoted(fileName), Quoted(found.parts.join(u'/')));
    if (referrer.isEmpty())
        add(kind, Severity::Note, fileName, [&] { return text; });
    else
        add(kind, Severity::Note, referrer, at, [&] { return text; });
}
