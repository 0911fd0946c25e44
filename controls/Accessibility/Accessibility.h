#pragma once

// Makes the program's own widgets readable by screen readers: each button is
// a push button named by its caption with a press action, and each display
// panel is text. Call once, after the application object exists.
void InstallAccessibility();
