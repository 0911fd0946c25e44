#pragma once

#include <QMargins>
#include <QPoint>

#include <functional>

class QWidget;

// The frame a window manager draws round a top-level window (title bar and
// borders), and windows placed and sized by their frames. Qt learns a
// frame only once the window is on the screen; these know it before the
// first showing where they can.
//
// Under X11 the manager is asked for the frame it will draw
// (_NET_REQUEST_FRAME_EXTENTS, waiting briefly for its answer), and a
// position is handed to the manager as the frame's, with the window's first
// mapping too: a manager places a new window itself unless its size hints
// carry a position. Elsewhere the frame is what Qt knows of it (its own
// decoration under Wayland, none offscreen), and where the window lands is
// the compositor's to say.

// Asks the display server now, without waiting, what WithFrame will need
// to know of any window: its answers are in by the window's showing.
void AskFrameQuestions();

// Runs place with the frame round window as far as it is known now (none
// where there is none), making the native window if it is not made yet.
// Where the manager says a frame other than that once the window is on the
// screen (it did not answer the request, not in time, or not rightly),
// place runs again with the frame it drew, as soon as it says which.
void WithFrame(QWidget& window, const std::function<void(const QMargins& frame)>& place);

// Puts the frame's top-left corner at topLeft (the window's own where it
// has no frame), on its first showing as on later ones. frame is the one
// WithFrame gave: where Qt's own idea of the frame is one no manager draws
// (extents any client may set), the window is placed by frame instead.
void PlaceFrame(QWidget& window, QPoint topLeft, const QMargins& frame);
