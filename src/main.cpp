#include "Form1.h"
#include "ProgramIdentity.h"

#include <QApplication>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    SetProgramIdentity();

    auto* form = new Form1;
    form->Form_Load();
    return app.exec();
}
