// zrv-check [--strict] [FOLDER]: checks a gunsight catalogue the way ZRV will read it and
// prints what it finds, one line each, then a summary.
// Exit status: 0 no error, 1 an error, 2 nothing could be checked.
#include "CatalogueCheck.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QTextStream>

namespace
{
constexpr int NoError = 0;
constexpr int NothingChecked = 2;
} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("zrv-check"));
    QCoreApplication::setApplicationVersion(QStringLiteral(ZRV_VERSION));

    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Checks a ZRV gunsight catalogue as ZRV will read it. Each finding is "
                       "one line, FILE:LINE:COLUMN: error|warning|note: text, with FILE relative "
                       "to FOLDER and COLUMN counted in bytes from 1; a summary follows.\n"
                       "Exit status: 0 no error, 1 an error, 2 nothing could be checked."));
    const QCommandLineOption help = parser.addHelpOption();
    const QCommandLineOption version = parser.addVersionOption();
    const QCommandLineOption strict(QStringLiteral("strict"),
                                    QStringLiteral("Count warnings as errors."));
    parser.addOption(strict);
    parser.addPositionalArgument(
        QStringLiteral("FOLDER"),
        QStringLiteral("The catalogue folder, as ZRV's working folder (default: this one)."),
        QStringLiteral("[FOLDER]"));

    QTextStream out(stdout);
    QTextStream err(stderr);
    if (!parser.parse(QCoreApplication::arguments())) {
        err << "zrv-check: " << parser.errorText() << "\n";
        return NothingChecked;
    }
    if (parser.isSet(help)) {
        out << parser.helpText();
        return NoError;
    }
    if (parser.isSet(version)) {
        out << "zrv-check " << QCoreApplication::applicationVersion() << "\n";
        return NoError;
    }
    const QStringList folders = parser.positionalArguments();
    if (folders.size() > 1) {
        err << "zrv-check: one catalogue folder at a time\n";
        return NothingChecked;
    }
    const QString folder = folders.isEmpty() ? QDir::currentPath() : folders.first();
    if (!QFileInfo(folder).isDir()) {
        err << "zrv-check: no such folder: " << folder << "\n";
        return NothingChecked;
    }

    const CheckResult result = CheckCatalogue(folder, parser.isSet(strict));
    for (const Finding& finding : result.findings.kept())
        out << FormatFinding(finding) << "\n";
    out << FormatSummary(result) << "\n";
    return ExitStatus(result);
}
