#include "FatalReport.h"
#include "Form1.h"

#include <QApplication>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("ZRV"));
    QGuiApplication::setDesktopFileName(QStringLiteral("zrv"));
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/zrv-icon.xpm")));

    auto* form = new Form1;
    form->Form_Load();
    return app.exec();
}
