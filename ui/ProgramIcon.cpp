#include "ProgramIcon.h"

#include "controls/Look.h"

#include <QPixmap>

QIcon ProgramIcon()
{
    QIcon icon;
    for (int size : { ZEITQUELL_WINDOW_ICON_SIZES })
        icon.addPixmap(QPixmap::fromImage(zeitquell::look::ReadPicture(QStringLiteral(":/zeitquell/icon%1.png").arg(size))));
    return icon;
}
