#include "FixedSizeWindow.h"

#include <QCoreApplication>
#include <QEvent>
#include <QList>
#include <QPointer>
#include <QWidget>
#include <QWindow>

namespace
{

// Qt 6.4's Wayland plugin applies a compositor's configure in a queued call of its window
// object: the new states first, reported later, then the size, held to the window's maximum
// size, and acknowledged at once. A maximize that comes from the compositor (a key of its
// own) would thus be answered with the fixed size, which the compositor ends the program for.
// While such a call runs, the fixed windows' maximum size is lifted, and set again before
// anything is drawn: the compositor, which takes the hints with the next drawing, is told the
// fixed size all along, and the window takes whatever size was configured.
class ConfigureWithoutMaximum : public QObject
{
public:
    static ConfigureWithoutMaximum& instance()
    {
        static ConfigureWithoutMaximum* filter = [] {
            auto* made = new ConfigureWithoutMaximum;
            QCoreApplication::instance()->installEventFilter(made);
            return made;
        }();
        return *filter;
    }

    void add(QWidget* window) { windows_.append(window); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::MetaCall || inCall_ ||
            !watched->inherits("QtWaylandClient::QWaylandWindow"))
            return false;
        windows_.removeAll(nullptr);
        const QList<QPointer<QWidget>> lifted = windows_;
        for (const QPointer<QWidget>& window : lifted)
            if (QWindow* handle = window->windowHandle())
                handle->setMaximumSize(QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX));
        inCall_ = true;
        watched->event(event);
        inCall_ = false;
        // Set again to what the window holds now, which a change of its state may have lifted.
        for (const QPointer<QWidget>& window : lifted)
            if (window && window->windowHandle())
                window->windowHandle()->setMaximumSize(window->maximumSize());
        return true;
    }

private:
    QList<QPointer<QWidget>> windows_;
    bool inCall_ = false;
};

} // namespace

void HoldFixedSize(QWidget* window)
{
    // A main window asks for each button it has; a dialog has no maximize button by default.
    if (window->windowType() == Qt::Window)
        window->setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                               Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    window->createWinId();
    ConfigureWithoutMaximum::instance().add(window);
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
