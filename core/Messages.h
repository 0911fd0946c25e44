#pragma once

namespace zeitquell {

// Shown when the counter cannot be used; the program then ends. UTF-8.
inline constexpr const char* kCounterMissingText = "Performance Counter nicht verfügbar.";
inline constexpr const char* kCounterMissingConsequence = "Anwendung wird beendet!";
inline constexpr const char* kCounterMissingCaption = "Fehler";

}  // namespace zeitquell
