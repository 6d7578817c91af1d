/*
 * Runs the catalogue check and words its outcome: a folder path is opened as a FolderLayout, a
 * CatalogueChecker made for that one run goes over it, and its result gives the summary line and
 * the exit status.
 */
#include "CatalogueCheck.h"

#include "CatalogueChecker.h"

#include <QDir>

CheckResult CheckCatalogue(const QString& folder, bool strict)
{
    return CheckCatalogue(OpenFolders(QDir::toNativeSeparators(QDir(folder).absolutePath())),
                          strict);
}

CheckResult CheckCatalogue(FolderLayout folders, bool strict)
{
    return CatalogueChecker(std::move(folders), strict).run();
}

QString FormatSummary(const CheckResult& result)
{
    const CatalogueCounts& c = result.counts;
    const FindingList& f = result.findings;
    QString summary = Plural(c.countries, "country", "countries") + QStringLiteral(", ") +
                      Plural(c.fighters, "fighter", "fighters") + QStringLiteral(", ") +
                      Plural(c.records, "record", "records") + QStringLiteral(", ") +
                      Plural(c.sights, "sight", "sights") + QStringLiteral(": ") +
                      Plural(f.count(Severity::Error), "error", "errors") + QStringLiteral(", ") +
                      Plural(f.count(Severity::Warning), "warning", "warnings") +
                      QStringLiteral(", ") + Plural(f.count(Severity::Note), "note", "notes");
    // The totals above include findings left out of the list, so they can exceed what is printed;
    // this tail accounts for the difference.
    if (f.leftOut() > 0)
        summary += QStringLiteral(" (%1 not shown: at most %2 of a kind in a file)")
                       .arg(QString::number(f.leftOut()),
                            QString::number(FindingList::KeptPerKindAndFile));
    return summary;
}

int ExitStatus(const CheckResult& result)
{
    // A strict run has already counted its warnings as errors, so they give 1 as well.
    return result.findings.count(Severity::Error) > 0 ? 1 : 0;
}
