#include "ProgramIcon.h"

#include <QImage>
#include <QPixmap>

// XPM is C: the icon's one source is compiled in as it stands. Reading it from here rather
// than from a file spares the start-up the search for image format plugins.
#include "zrv-icon.xpm"

const QIcon& ProgramIcon()
{
    static const QIcon icon(QPixmap::fromImage(QImage(zrv_icon)));
    return icon;
}
