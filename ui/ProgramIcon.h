#pragma once

#include <QIcon>

// The seven-segment icon of the main and protocol windows, in every size it is drawn in.
QIcon ProgramIcon();
