// The window's Load Gunsight under Windows, with the window's own code: in the catalogue of the
// working folder, picks RAF, Spitfire and 1940 as a player does, clicks Load Gunsight and prints
// what the label then says and the reason it shows when the mouse rests on it, one line each,
// then each message a box would have shown. A console program, so that Wine passes on what it
// prints; the window is never shown.
#include "DialogRecorder.h"
#include "FormProbe.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>

#include <cstdio>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    DialogRecorder dialogs;
    auto* form = new Form1;
    form->Form_Load();
    PickAndLoad(form, QStringLiteral("RAF"), QStringLiteral("Spitfire"), QStringLiteral("1940"));
    const auto* label = ControlOf<QLabel>(form, "Label2");
    std::printf("label: %s\n", label->text().toUtf8().constData());
    std::printf("reason: %s\n", label->toolTip().toUtf8().constData());
    for (const QString& text : dialogs.texts())
        std::printf("message: %s\n", text.toUtf8().constData());
    std::fflush(stdout);
    DeleteAllForms();
    return 0;
}
