#include "FixedSizeWindow.h"

#include <QWidget>
#include <QWindow>

void HoldFixedSize(QWidget* window)
{
    // A main window asks for each button it has; a dialog has no maximize button by default.
    if (window->windowType() == Qt::Window)
        window->setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                               Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    window->createWinId();
    // Before the compositor answers: the window's own request (Qt's maximize button) changes the
    // window's state at once, so the size it then configures is not held to the maximum. A
    // maximize that comes from the compositor reaches this only with its configure.
    QObject::connect(window->windowHandle(), &QWindow::windowStateChanged, window,
                     [window](Qt::WindowState state) {
                         const bool sizeGiven =
                             state == Qt::WindowMaximized || state == Qt::WindowFullScreen;
                         window->setMaximumSize(sizeGiven ? QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX)
                                                          : window->minimumSize());
                     });
}
