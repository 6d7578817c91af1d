#pragma once

#include <QIODevice>
#include <QString>

// An empty sight file is never installed: a gunsight.spt of nothing leaves the simulator
// without a sight. Throws the FileFailure it comes to for the sight file opened as `file`
// (its size looked at through what was opened), shown as `shown`; Load Gunsight ends in it,
// and the checker gives its reason.
void RefuseAnEmptySight(const QIODevice& file, const QString& shown);
