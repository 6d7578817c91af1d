#include "Form1.h"
#include "ProgramIcon.h"

#include <QApplication>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("ZRV"));
    QGuiApplication::setDesktopFileName(QStringLiteral("zrv"));
    QApplication::setWindowIcon(ProgramIcon());

    auto* form = new Form1;
    form->Form_Load();
    return app.exec();
}
