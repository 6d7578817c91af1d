/*
 * Ties the program's start to its end: the HeldStartMessages object lives just until the
 * QApplication is built, and the event loop's status goes to EndProgram.
 */
#include "FileSizeLimit.h"
#include "Form1.h"
#include "ProgramEnd.h"
#include "ProgramIdentity.h"
#include "StartMessages.h"

#include <QApplication>

#include <optional>

int main(int argc, char** argv)
{
    LetWritesPastTheFileSizeLimitFail();
    std::optional<HeldStartMessages> starting(std::in_place);
    QApplication app(argc, argv);
    starting.reset();
    SetProgramIdentity();

    auto* form = new Form1;
    form->Form_Load();
    EndProgram(app.exec());
}
