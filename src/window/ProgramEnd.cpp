#include "ProgramEnd.h"

#include "FatalReport.h"

#include <QApplication>
#include <QPointer>
#include <QWidget>

#include <cstdio>
#include <cstdlib>

void EndProgram(int status)
{
    // Qt 6.4's Wayland plugin, taken down with the application object, waits for its event
    // thread, which may sit in wl_display_read_events for good: the program would never end.
    // Taking Qt down does nothing that outlasts the process, so it is left undone on every
    // platform alike; the windows go first, so that none is left on the screen meanwhile.
    QList<QPointer<QWidget>> windows;
    for (QWidget* window : QApplication::topLevelWidgets())
        if (!window->parentWidget())
            windows.append(window);
    for (const QPointer<QWidget>& window : windows)
        delete window.data();
    // What could not be written has nowhere else to go: the status says so.
    if (std::fflush(nullptr) != 0 && status == 0)
        status = FatalExitStatus;
    std::_Exit(status);
}
