#pragma once

#include <QString>
#include <QStringView>

// Whether Windows takes the two names for the same file name.
bool SameNameIgnoringCase(QStringView a, QStringView b);

// The name as that comparison sees it: two names are the same file name exactly when their
// keys are equal, so that names can be looked up by their key.
QString NameCaseKey(QStringView name);
