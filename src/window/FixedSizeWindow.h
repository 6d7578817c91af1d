#pragma once

class QWidget;

// A window of one size (its minimum size, which its maximum size is set to): it offers no maximize,
// neither in the decorations the window system draws (X11's window manager hints leave out the
// maximize button and function; Qt 6.4's own Wayland decorations draw one whatever the hints, and a
// compositor may maximize at a key of its own) nor in what the compositor is told (equal minimum
// and maximum sizes). Should the window be maximized or made full-screen all the same, it takes the
// size it is given: on Wayland a maximized window that keeps another size than the compositor
// configured is a protocol error, which ends the program. Its content is to be centred by its
// layout.
void HoldFixedSize(QWidget* window);
