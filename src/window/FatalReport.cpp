/*
 * Turns a failure that nobody handled into one text, shows it on stderr and in a message box, then
 * ends the process. ReportFatalFailure takes the exception, FatalReportText rethrows it to learn
 * its type, and a FileFailure goes on to the overload that adds advice chosen by its code and, for
 * some codes, its role. The state shared here is the exit function, which SetFatalExit replaces
 * and the report consults last.
 */
#include "FatalReport.h"

#include "FileFailure.h"
#include "MessageBoxes.h"

#include <QDir>

#include <cstdio>
#include <cstdlib>

namespace
{

// Made on the first call, so SetFatalExit works even during another file's static initialization.
// It starts empty, which the report takes to mean the default exit.
FatalExit& fatalExit()
{
    static FatalExit instance;
    return instance;
}

// Chooses by code first, then by role where the remedy differs: the role tests return early, and a
// case's last return serves the roles left over. A PathFileAccessError for a Preview, for example,
// matches neither InstalledGunsight nor Sight and gets the line about an ordinary file. Where the
// advice says that the old gunsight is as it was, that has to hold wherever the code is thrown.
QString advice(const FileFailure& failure)
{
    // Starts with a space because it is appended straight after a full stop.
    const QString again = QStringLiteral(" Then start ZRV again.");
    const FileRole role = failure.role();
    switch (failure.code()) {
    case FailureCode::FileNotFound:
        switch (role) {
        // The one advice without `again`, since it already tells how to start the program.
        case FileRole::ListFile:
            return QStringLiteral(
                "Start ZRV with its catalogue folder, the folder that holds \"countries.txt\" "
                "and \"years.txt\", as its working folder (for a shortcut, its \"Start in\" "
                "folder).");
        case FileRole::Placeholder:
            return QStringLiteral(
                       "Put a picture named \"Nopic.bmp\" back into the catalogue folder.") +
                   again;
        case FileRole::Sight:
            return QStringLiteral("Put the sight file back into the \"Sights\" folder, or choose "
                                  "another sight.") +
                   again;
        case FileRole::InstalledGunsight:
            // Only a link of the player's own, at the gunsight file, leads to no file.
            return QStringLiteral("Mend or delete the link \"gunsight.spt\" in the simulator's "
                                  "folder: it leads to no file. The old gunsight is as it was.") +
                   again;
        // Named rather than left to a default, so that a compiler can warn when a new FileRole has
        // no case. The break leaves the inner switch only and lands on the general advice after
        // it.
        case FileRole::CountryFile:
        case FileRole::Preview:
            break;
        }
        return QStringLiteral("Put the missing file back into the catalogue folder.") + again;
    case FailureCode::BadFileName:
        return QStringLiteral("Mend the name in the catalogue: it must name a file inside the "
                              "catalogue folder (a sight's, inside \"Sights\"), without a drive, "
                              "a leading \"\\\" or \"..\" that leads out.") +
               again;
    case FailureCode::UntrustedLink:
        if (role == FileRole::InstalledGunsight)
            return QStringLiteral("Delete the link \"gunsight.spt\" in the simulator's folder, "
                                  "or ask the user it belongs to: ZRV writes through no link "
                                  "that another user could have put there. Then the next "
                                  "gunsight loaded takes its place.") +
                   again;
        return QStringLiteral("Put the file itself in place of the link: ZRV follows no link "
                              "that another user could have put there, nor one that leads out "
                              "of the catalogue folder.") +
               again;
    case FailureCode::InputPastEndOfFile:
        return QStringLiteral("Mend the file in a text editor: every record needs its fighter, "
                              "year and sight, "
                              "and every opening quote its closing quote.") +
               again;
    case FailureCode::PermissionDenied:
        return QStringLiteral(
                   "Make sure that you may write into the simulator's folder and its gunsight "
                   "file: on Linux, make the folder yours (or your group's) rather than start "
                   "ZRV as root; on Windows, move the simulator out of a protected folder, or "
                   "start ZRV with the rights to write there. A gunsight file marked read-only "
                   "must lose that mark first.") +
               again;
    case FailureCode::DiskFull:
        if (role == FileRole::InstalledGunsight)
            return QStringLiteral("Make room on the disk that holds the simulator; the old "
                                  "gunsight file is as it was.") +
                   again;
        return QStringLiteral("Make room on the disk that holds the file.") + again;
    case FailureCode::Overflow:
        return QStringLiteral("ZRV may not write a file that large: start it where no lower "
                              "file size limit holds (in a shell, \"ulimit -f\" shows it), or "
                              "choose a smaller sight. The old gunsight file is as it was.") +
               again;
    case FailureCode::DeviceUnavailable:
        return QStringLiteral("Mount the partition that holds the simulator for writing (a "
                              "Windows partition that Windows left hibernated, or not fully shut "
                              "down, is mounted read-only: shut Windows down fully first). The "
                              "old gunsight file is as it was.") +
               again;
    case FailureCode::PathFileAccessError:
        if (role == FileRole::InstalledGunsight)
            return QStringLiteral(
                       "Close the simulator if it is running, and make sure that you may write "
                       "into its folder: if it lies in a protected folder, move it out or start "
                       "ZRV with the rights to write there.") +
                   again;
        if (role == FileRole::Sight)
            return QStringLiteral("Make sure the sight file is an ordinary, complete file that "
                                  "you may read, or choose another sight.") +
                   again;
        return QStringLiteral("Make sure the file is an ordinary file that you may read.") + again;
    case FailureCode::FileTooLarge:
        return QStringLiteral("Replace the file with the catalogue's own: a catalogue's text file "
                              "holds a few kilobytes.") +
               again;
    case FailureCode::InvalidPicture:
        return QStringLiteral("Replace the file with a Windows bitmap (\".bmp\") picture.") + again;
    case FailureCode::DeviceIOError:
        if (role == FileRole::InstalledGunsight)
            return QStringLiteral("Make room on the disk that holds the simulator, or check it "
                                  "for faults; the old gunsight file is as it was.") +
                   again;
        return QStringLiteral("Check the disk that holds the file.") + again;
    }
    // Reached only by a code without a case above; the report then ends after the error number and
    // a blank line.
    return {};
}

} // namespace

QString FatalReportText(const FileFailure& failure)
{
    // All at once: a name or a reason may itself hold "%1". The name as zrv-check shows it: a
    // control or a bidirectional override of a pack's name would cut the text short or reorder
    // it, on the screen and for a screen reader.
    return QStringLiteral("ZRV has to close.\n\nFile: %1\nProblem: %2 (error %3).\n\n%4")
        .arg(QDir::toNativeSeparators(EscapedName(failure.path())), failure.reason(),
             QString::number(static_cast<int>(failure.code())), advice(failure));
}

// Needs a non-null pointer: rethrowing a null exception_ptr is undefined behaviour. Throwing it
// again is the way to get at the type of the exception inside.
QString FatalReportText(std::exception_ptr failure)
{
    // Handlers are tried in order, so the one for FileFailure, which knows path, role and code,
    // stands before the general ones.
    try {
        std::rethrow_exception(failure);
    } catch (const FileFailure& fileFailure) {
        return FatalReportText(fileFailure);
    } catch (const std::exception& other) {
        return QStringLiteral("ZRV has to close after an unexpected failure: %1")
            .arg(QString::fromLocal8Bit(other.what()));
    } catch (...) {
        // An exception can be of any type, an int for instance, and then offers no message to
        // quote.
        return QStringLiteral("ZRV has to close after an unexpected failure.");
    }
}

// Takes effect at the next report, which looks the function up only after its box is closed.
void SetFatalExit(FatalExit exit)
{
    fatalExit() = std::move(exit);
}

// Returns to its caller only when an exit function is set and itself returns; by default the
// process ends here. Code after a call must therefore cope with both.
void ReportFatalFailure(QWidget* parent, std::exception_ptr failure)
{
    // Made before anything is shown, so that stderr and the box carry the same words. It goes to
    // fprintf as an argument, not as the format, because a path or reason may hold a percent sign.
    const QString text = FatalReportText(failure);
    // Also where a terminal or a log shows it, for a program started from either.
    std::fprintf(stderr, "%s\n", text.toLocal8Bit().constData());
    // Flushed before the box opens, so that a log has the text even if the process is killed while
    // the box waits for an answer.
    std::fflush(stderr);
    AskUser({parent, QMessageBox::Critical, QStringLiteral("ZRV"), text, QMessageBox::Ok,
             QMessageBox::Ok});
    // An empty std::function counts as false and must not be called: that would throw
    // std::bad_function_call.
    if (fatalExit()) {
        fatalExit()(FatalExitStatus);
        return;
    }
    // At once: no further events, no destructors that might touch a half-built window.
    std::fflush(nullptr);
    // _Exit runs no atexit handlers and need not write out buffered streams, hence the flush of
    // all of them just before.
    std::_Exit(FatalExitStatus);
}
