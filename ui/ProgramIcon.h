#pragma once

#include <QIcon>

// The seven-segment icon of the main and protocol windows, decoded now in the
// sizes a window carries. Made once: the protocol window shares the main
// window's (see ProgramWindows).
QIcon ProgramIcon();
