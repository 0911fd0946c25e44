#include "ProgramIcon.h"

QIcon ProgramIcon()
{
    QIcon icon;
    for (int size : { 32, 48, 64, 128, 256 })
        icon.addFile(QStringLiteral(":/zeitquell/icon%1.png").arg(size), QSize(size, size));
    return icon;
}
