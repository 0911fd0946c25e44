/*
 * Builds Qt resource paths without looking anything up: WindowIconPixels(32) gives
 * :/zeitquell/icon32.rgba whether or not that size is bundled.
 */
#include "Pictures.h"

namespace zeitquell::pictures {

QString Texture()
{
    return QStringLiteral(":/zeitquell/texture.png");
}

QString Info()
{
    return QStringLiteral(":/zeitquell/info.png");
}

QString WindowIconPixels(int size)
{
    return QStringLiteral(":/zeitquell/icon%1.rgba").arg(size);
}

QList<int> WindowIconSizes()
{
    return { ZEITQUELL_WINDOW_ICON_SIZES };
}

}  // namespace zeitquell::pictures
