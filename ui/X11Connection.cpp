#include "X11Connection.h"

#include <QGuiApplication>

#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>

#include <xcb/xcb.h>

xcb_connection_t* X11Connection()
{
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->connection() : nullptr;
}

std::uint32_t X11Atom(const char* name)
{
    // The program has one connection for its life; a test's new application a new one.
    static xcb_connection_t* askedOn = nullptr;
    static std::map<std::string, xcb_atom_t> known;
    xcb_connection_t* connection = X11Connection();
    if (!connection)
        return XCB_ATOM_NONE;
    if (connection != askedOn) {
        known.clear();
        askedOn = connection;
    }
    if (const auto found = known.find(name); found != known.end())
        return found->second;
    const std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> reply(
        xcb_intern_atom_reply(
            connection, xcb_intern_atom(connection, 0, static_cast<std::uint16_t>(std::strlen(name)), name), nullptr),
        &std::free);
    if (!reply)
        return XCB_ATOM_NONE;
    return known[name] = reply->atom;
}
