// Installs one sight as the program does and reports the outcome, so that tests can run the
// installation in a process of its own: as another user, or on a filesystem of their making.
//   zrv_install_probe SOURCE TARGET   copies the sight file SOURCE over TARGET;
//   zrv_install_probe --load SIGHT    does what the window's Load Gunsight does for SIGHT, in the
//                                     working folder as the catalogue folder: the sight's file
//                                     found in Sights/, and gunsight.spt under the name it has
//                                     in the simulator's folder.
// Either may start with --stop-when-installed: once the installation has called itself done,
// the probe stops (SIGSTOP) before it says so, and goes on when continued, so that a test can
// take what the disk holds at the instant the window would show "Loaded".
// Prints "installed" ("installed, not yet safe on disk: REASON" when the new name is not known
// to be on the disk), or the failure's code and reason, and ends with status 1 then.
#include "FileFailure.h"
#include "FileLookup.h"
#include "FolderLayout.h"
#include "GunsightInstall.h"

#include <QCoreApplication>
#include <QDir>
#include <QTextStream>

#include <csignal>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QStringList arguments = app.arguments().mid(1);
    const bool stop = !arguments.isEmpty() && arguments.first() == u"--stop-when-installed";
    if (stop)
        arguments.removeFirst();
    const bool load = arguments.size() == 2 && arguments.first() == u"--load";
    if (arguments.size() != 2) {
        QTextStream(stderr) << "usage: zrv_install_probe [--stop-when-installed] "
                               "{SOURCE TARGET | --load SIGHT}\n";
        return 2;
    }
    QTextStream out(stdout);
    try {
        QString notOnDisk;
        if (load) {
            const FolderLayout folders = StartFolders();
            notOnDisk = InstallGunsight(
                FindSightFile(folders, arguments.at(1), QStringLiteral(".spt"), FileRole::Sight),
                folders);
        } else {
            notOnDisk = InstallGunsight(FileToRead::givenPath(arguments.at(0)), arguments.at(1));
        }
        if (stop)
            std::raise(SIGSTOP);
        out << "installed";
        if (!notOnDisk.isEmpty())
            out << ", not yet safe on disk: " << notOnDisk;
        out << '\n';
        return 0;
    } catch (const FileFailure& failure) {
        out << static_cast<int>(failure.code()) << ' ' << failure.reason() << '\n';
        return 1;
    }
}
