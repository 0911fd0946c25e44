/*
 * Roots and folders get fixed icons, while files go through the MIME database by extension.
 */
#include "FileTypeIcons.h"

#include <QMimeType>

QIcon FileTypeIcons::icon(const QFileInfo& info) const
{
    // Asked before isDir, as a root is a directory too.
    if (info.isRoot())
        return icon(Drive);
    if (info.isDir())
        return icon(Folder);
    return QIcon::fromTheme(mimeTypes_.mimeTypeForFile(info, QMimeDatabase::MatchExtension).iconName(), icon(File));
}

QString FileTypeIcons::type(const QFileInfo& info) const
{
    // Folders, drives and links are named without reading anything.
    if (!info.isFile())
        return QFileIconProvider::type(info);
    const QMimeType mimeType = mimeTypes_.mimeTypeForFile(info, QMimeDatabase::MatchExtension);
    // The name stands in where the type has no description.
    return mimeType.comment().isEmpty() ? mimeType.name() : mimeType.comment();
}
