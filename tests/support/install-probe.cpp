// Installs one sight as the program does and reports the outcome, so that tests can run the
// installation as another user: prints "installed", or the failure's code and reason.
#include "FileFailure.h"
#include "GunsightInstall.h"

#include <QCoreApplication>
#include <QTextStream>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    if (argc != 3) {
        QTextStream(stderr) << "usage: zrv_install_probe SOURCE TARGET\n";
        return 2;
    }
    try {
        InstallGunsight(QString::fromLocal8Bit(argv[1]), QString::fromLocal8Bit(argv[2]));
        out << "installed\n";
        return 0;
    } catch (const FileFailure& failure) {
        out << static_cast<int>(failure.code()) << ' ' << failure.reason() << '\n';
        return 1;
    }
}
