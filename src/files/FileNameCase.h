#pragma once

#include <QString>
#include <QStringView>

// Whether Windows takes the two names for the same file name: they are as long as each other,
// and each UTF-16 unit of one has the same upper case as the unit at its place in the other, by
// Windows' upper-case table (RtlUpcaseUnicodeChar; the ordinal comparison that ignores case,
// CompareStringOrdinal, uses it too). That table maps one unit to one unit: a letter never
// becomes two ("ß" never matches "SS"), and each unit of a surrogate pair is its own upper case.
bool SameNameIgnoringCase(QStringView a, QStringView b);

// That table's upper case of one unit (FileNameCase.cpp says how it is derived).
char16_t FileNameUpperCase(char16_t unit);

// The name as that comparison sees it: two names are the same file name exactly when their
// keys are equal, so that names can be looked up by their key.
QString NameCaseKey(QStringView name);
