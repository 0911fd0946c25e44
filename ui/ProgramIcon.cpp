#include "ProgramIcon.h"

#include "controls/Look.h"
#include "resources/Pictures.h"

#include <QPixmap>

QIcon ProgramIcon()
{
    QIcon icon;
    for (int size : zeitquell::pictures::WindowIconSizes())
        icon.addPixmap(QPixmap::fromImage(zeitquell::look::ReadPicture(zeitquell::pictures::WindowIcon(size))));
    return icon;
}
