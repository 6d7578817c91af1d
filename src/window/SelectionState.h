#pragma once

#include "FolderLayout.h"

#include <QString>

// What the user has chosen so far, owned by the window for as long as it exists.
struct SelectionState {
    FolderLayout folders;
    QString CurrentCountry;
    QString CurrentFighter;
    QString CurrentYear;
    QString CurrentSight;
};
