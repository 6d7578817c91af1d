// Build-time tool: turns the icon's one source, the XPM beside this file, into the PNG that
// desktops show and the ICO that the Windows program file carries.
#include <QCoreApplication>
#include <QImage>
#include <QImageWriter>
#include <QTextStream>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 4) {
        QTextStream(stderr) << "usage: icon-export ICON.xpm OUT.png OUT.ico\n";
        return 2;
    }
    const QImage icon(QString::fromLocal8Bit(argv[1]));
    if (icon.isNull()) {
        QTextStream(stderr) << "cannot read " << argv[1] << "\n";
        return 1;
    }
    for (int i = 2; i <= 3; ++i) {
        QImageWriter writer(QString::fromLocal8Bit(argv[i]));
        if (!writer.write(icon)) {
            QTextStream(stderr) << argv[i] << ": " << writer.errorString() << "\n";
            return 1;
        }
    }
    return 0;
}
