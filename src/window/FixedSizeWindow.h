#pragma once

class QWidget;

// A window of one size, its minimum and maximum sizes made equal by its maker: it offers no
// maximize, neither in the decorations the window system draws (X11's window manager hints leave
// out the maximize button and function) nor in what a Wayland compositor is told (equal minimum
// and maximum sizes). Qt 6.4's own Wayland decorations draw a maximize button whatever the
// hints, and a compositor may maximize any window by a key of its own: should the window be
// maximized or made full-screen all the same, it takes the size it is given, and its own size
// again once it is back to normal; on Wayland a maximized window that keeps another size than
// the compositor configured is a protocol error, which ends the program. The window keeps its
// content in its middle itself.
void HoldFixedSize(QWidget* window);
