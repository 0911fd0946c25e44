#pragma once

#include <exception>

// The program's answer to an error nobody handled: a message box captioned
// with the program's title, the error's message followed by ".".
void ShowException(const std::exception& error);
