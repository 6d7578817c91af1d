/*
 * Tests one UTF-16 unit by range, then list.
 */
#include "WindowsFileNames.h"

#include <QStringView>

bool WindowsFileNamesMayHold(QChar c)
{
    // Both `/` and `\` pass.
    return c.unicode() >= 0x20 && !QStringView(u"<>:\"|?*").contains(c);
}
