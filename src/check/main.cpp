// zrv-check [--strict] [FOLDER | ARCHIVE.zip]: checks a gunsight catalogue the way ZRV will read
// it, in a folder or in the zip archive a pack is shared as, and prints what it finds, one line
// each, then a summary.
// Exit status: 0 no error, 1 an error, 2 nothing could be checked (the memory ran out, too) or
// the findings not printed.
#include "ArchiveCheck.h"
#include "CatalogueCheck.h"
#include "ClosedPipe.h"
#include "ConsoleOutput.h"
#include "FileFailure.h"
#include "FileSizeLimit.h"
#include "FolderLayout.h"
#include "OpenFolder.h"
#include "OutOfMemory.h"
#include "ZipArchive.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>

#include <new>

namespace
{
constexpr int NoError = 0;
constexpr int NothingChecked = 2;
} // namespace

int main(int argc, char* argv[])
{
    EndWithAWordWhenMemoryRunsOut(NothingChecked);
    // Findings that pass a file size limit fail to print, and say so, like any failed write.
    LetWritesPastTheFileSizeLimitFail();
    // And so do findings written to a pipe that its reader has closed.
    LetWritesToAClosedPipeFail();
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("zrv-check"));
    QCoreApplication::setApplicationVersion(QStringLiteral(ZRV_VERSION));

    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Checks a ZRV gunsight catalogue as ZRV will read it. Each finding is "
                       "one line, FILE:LINE:COLUMN: error|warning|note: text, with FILE relative "
                       "to FOLDER and COLUMN counted in bytes from 1; one about a whole line has "
                       "no COLUMN (FILE:LINE: ...), one about a whole file neither (FILE: ...). "
                       "A summary follows.\n"
                       "Exit status: 0 no error, 1 an error, 2 nothing could be checked or the "
                       "findings could not be printed.\n"
                       "Given a zip archive (told by its content, not its name), it checks the "
                       "catalogue inside as it is shared, without unpacking it: FILE is then "
                       "ARCHIVE:PATH-IN-ARCHIVE, and the archive's own findings come first."));
    const QCommandLineOption help = parser.addHelpOption();
    const QCommandLineOption version = parser.addVersionOption();
    const QCommandLineOption strict(QStringLiteral("strict"),
                                    QStringLiteral("Count warnings as errors."));
    parser.addOption(strict);
    parser.addPositionalArgument(
        QStringLiteral("FOLDER"),
        QStringLiteral("The catalogue folder, as ZRV's working folder (default: this one), or "
                       "a pack's zip archive."),
        QStringLiteral("[FOLDER | ARCHIVE.zip]"));

    bool printed = true;
    const auto out = [&printed](const QString& text) {
        printed = WriteOutput(stdout, text) && printed;
    };
    // What it quotes (an option, a folder) is printed escaped, as the findings' names are.
    const auto err = [](const QString& text) {
        WriteOutput(stderr, QStringLiteral("zrv-check: ") + EscapedControls(text) + u'\n');
    };
    // Output cut short, by a full disk or a closed pipe, would pass for a shorter list.
    const auto done = [&](int status) {
        if (std::fflush(stdout) == 0 && printed)
            return status;
        err(QStringLiteral("the findings could not be printed whole"));
        return NothingChecked;
    };
    if (!parser.parse(QCoreApplication::arguments())) {
        err(parser.errorText());
        return NothingChecked;
    }
    if (parser.isSet(help)) {
        out(parser.helpText());
        return done(NoError);
    }
    if (parser.isSet(version)) {
        out(QStringLiteral("zrv-check ") + QCoreApplication::applicationVersion() + u'\n');
        return done(NoError);
    }
    const QStringList folders = parser.positionalArguments();
    if (folders.size() > 1) {
        err(QStringLiteral("one catalogue folder at a time"));
        return NothingChecked;
    }
    const QString folder = folders.isEmpty() ? WorkingFolder() : folders.first();
    const auto print = [&](const CheckResult& result) {
        for (const Finding& finding : result.findings.kept())
            out(FormatFinding(finding) + u'\n');
        out(FormatSummary(result) + u'\n');
        return done(ExitStatus(result));
    };
    // A file is a pack's archive, looked at through the descriptor it is then read through.
    FolderEntry given;
    if (const std::shared_ptr<OpenedFile> opened = OpenGivenFile(folder, given)) {
        auto file = std::make_unique<QFile>();
        QString reason;
        if (!opened->openInto(*file, QIODevice::ReadOnly, reason)) {
            err(QStringLiteral("the file %1 cannot be read (%2)").arg(Quoted(folder), reason));
            return NothingChecked;
        }
        if (!ZipArchive::LooksLikeZip(*file)) {
            err(QStringLiteral("%1 is neither a folder nor a zip archive").arg(Quoted(folder)));
            return NothingChecked;
        }
        try {
            const std::optional<CheckResult> result =
                CheckArchive(std::move(file), folder, parser.isSet(strict), reason);
            if (!result) {
                err(QStringLiteral("the archive %1 is damaged: %2").arg(Quoted(folder), reason));
                return NothingChecked;
            }
            return print(*result);
        } catch (const std::bad_alloc&) {
            EndForWantOfMemory();
        }
    }
    // Opened once: what is checked is the folder that was looked at.
    FolderLayout opened = OpenFolders(QDir::toNativeSeparators(QDir(folder).absolutePath()));
    // A folder behind one that may not be searched is not missing: it cannot be read.
    if (opened.dataEntry.kind == FolderEntry::Refused) {
        err(QStringLiteral("the folder %1 cannot be read (%2)")
                .arg(Quoted(folder), opened.dataEntry.reason));
        return NothingChecked;
    }
    if (!opened.data) {
        err(QStringLiteral("no such folder: ") + EscapedName(folder));
        return NothingChecked;
    }

    // A catalogue that needs more memory than there is is not checked, and says so: its
    // findings, some of them printed or none, are not the catalogue's.
    try {
        return print(CheckCatalogue(std::move(opened), parser.isSet(strict)));
    } catch (const std::bad_alloc&) {
        EndForWantOfMemory();
    }
}
