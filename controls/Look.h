#pragma once

#include <QColor>
#include <QFont>
#include <QImage>
#include <QString>

class QPainter;
class QRect;

namespace zeitquell::look {

inline const QColor kNavy { 0, 0, 128 };
inline const QColor kYellow { 255, 255, 0 };
inline const QColor kBlack { 0, 0, 0 };
// Fixed, not the palette's disabled-text colour: disabled captions read the
// same on every desktop theme.
inline const QColor kDisabledGrey { 128, 128, 128 };
// The face of the displays and the two shades of every one-pixel edge:
// Qt's light grey and its shades, fixed, not the colour scheme's. The
// displays' black digits need a light face, and the edges around the navy
// buttons and texture need a light and a mid grey: a dark scheme's would
// hide both (its shadow is as dark as the navy). So the watch looks the
// same under every scheme.
inline const QColor kButtonFace { 0xef, 0xef, 0xef };
inline const QColor kButtonHighlight { 0xff, 0xff, 0xff };
inline const QColor kButtonShadow { 0x9f, 0x9f, 0x9f };
// The protocol list's page, behind its black lines.
inline const QColor kListPage { 0xff, 0xff, 0xff };

// One-pixel edges around rect: topLeft along the left and top, bottomRight
// along the right and bottom. The top-right corner belongs to the right edge
// and the bottom-left corner to the left edge. Each side is EdgeWidth device
// pixels wide at any scale, on whole device pixels.
void DrawEdges(QPainter& painter, const QRect& rect, const QColor& topLeft, const QColor& bottomRight);
// A groove along the top of rect: a line of upper over a line of lower,
// each EdgeWidth device pixels high.
void DrawGroove(QPainter& painter, const QRect& rect, const QColor& upper, const QColor& lower);
// How many device pixels a one-pixel edge takes on the painter's device: the
// scale rounded, at least one.
int EdgeWidth(const QPainter& painter);

// The proportional face of labels and dialogs, sized in pixels.
QFont SansFont(int pixelSize, bool bold = false);
// A monospaced face whose digits all have the same advance, so a running
// time does not shift sideways.
QFont FixedFont(int pixelSize, bool bold = false);

// One of the program's pictures, decoded, and its size from the file's
// header alone. The format is the file's suffix: left to guess, Qt loads
// every image plugin (and the JPEG library) at start-up to ask each whether
// it knows the file.
QImage ReadPicture(const QString& path);
QSize PictureSize(const QString& path);

}  // namespace zeitquell::look
