#pragma once

#include <QStringView>

// Whether Windows takes the two names for the same file name.
bool SameNameIgnoringCase(QStringView a, QStringView b);
