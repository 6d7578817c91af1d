#pragma once

#include <QString>
#include <QTest>

// Names that look like placeholders of QString::arg ("%1", "%L1") or like markup: a name is
// text, so each must come out as written wherever it is shown. Adds the column "name".
inline void AddAwkwardNameRows()
{
    QTest::addColumn<QString>("name");
    for (const char* name : {"%1", "%2 %L1", "Revi 100%% %", "<i>K-14</i>", "&", "&amp;", "<b>"})
        QTest::newRow(name) << QString::fromUtf8(name);
}
