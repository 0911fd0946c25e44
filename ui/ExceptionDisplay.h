#pragma once

#include <exception>
#include <type_traits>

// The program's answer to an error nobody handled: a message box captioned
// with the program's title, the error's message followed by ".".
void ShowException(const std::exception& error);

// Runs work; an error it throws is shown and onError stands for its
// result. The one policy of the event loop and of start-up: the loop goes
// on after a failed handler, start-up ends with a failure.
template <typename Work, typename Result = std::invoke_result_t<Work&>>
Result ShowingErrors(Work&& work, Result onError)
{
    try {
        return work();
    } catch (const std::exception& error) {
        ShowException(error);
        return onError;
    }
}

// A window's handler for connect() that shows its own errors, in its own
// frame. ZeitquellApplication::notify shows those that reach it through
// Qt's frames, but on 32-bit ARM Qt's libraries carry no unwind tables for
// them, and an error that meets them there ends the program: so every
// handler a signal runs keeps its errors to itself.
template <typename Object, typename... Args>
auto Guarded(Object* object, void (Object::*handler)(Args...))
{
    return [object, handler](Args... args) {
        ShowingErrors(
            [&]() {
                (object->*handler)(args...);
                return true;
            },
            false);
    };
}
