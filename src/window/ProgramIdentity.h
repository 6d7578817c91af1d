#pragma once

// Names the program to Qt and to the desktop: its name, the id of its desktop entry (by which
// Wayland compositors give its windows the entry's name and icon) and its icon. Called once
// the application object exists.
void SetProgramIdentity();
