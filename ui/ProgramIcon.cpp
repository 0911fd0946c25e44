#include "ProgramIcon.h"

QIcon ProgramIcon()
{
    QIcon icon;
    for (int size : { ZEITQUELL_ICON_SIZES })
        icon.addFile(QStringLiteral(":/zeitquell/icon%1.png").arg(size), QSize(size, size));
    return icon;
}
