#include "FileSizeLimit.h"
#include "Form1.h"
#include "ProgramIdentity.h"

#include <QApplication>

int main(int argc, char** argv)
{
    LetWritesPastTheFileSizeLimitFail();
    QApplication app(argc, argv);
    SetProgramIdentity();

    auto* form = new Form1;
    form->Form_Load();
    return app.exec();
}
