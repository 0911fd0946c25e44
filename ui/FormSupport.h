#pragma once

#include <functional>

class QWidget;

// Puts a window in the middle of the primary screen; call before its first show.
void CentreOnScreen(QWidget& window);

// Runs a window's creation handler: an error is shown, and start-up goes on.
void RunCreationHandler(const std::function<void()>& handler);
