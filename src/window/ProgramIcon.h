#pragma once

#include <QIcon>

// The program's icon, drawn from the XPM compiled into the program.
const QIcon& ProgramIcon();
