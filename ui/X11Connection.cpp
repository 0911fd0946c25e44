#include "X11Connection.h"

#include <QGuiApplication>

#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <xcb/xcb.h>

xcb_connection_t* X11Connection()
{
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->connection() : nullptr;
}

namespace {

// The atoms asked for so far, on the connection they were asked on. The
// program has one connection for its life; a test's new application a new one.
std::map<std::string, xcb_atom_t>& KnownAtoms(xcb_connection_t* connection)
{
    static xcb_connection_t* askedOn = nullptr;
    static std::map<std::string, xcb_atom_t> known;
    if (connection != askedOn) {
        known.clear();
        askedOn = connection;
    }
    return known;
}

}  // namespace

void X11InternAtoms(std::initializer_list<const char*> names)
{
    xcb_connection_t* connection = X11Connection();
    if (!connection)
        return;
    auto& known = KnownAtoms(connection);
    // All the questions first, then the answers: one round trip for them all.
    std::vector<std::pair<const char*, xcb_intern_atom_cookie_t>> asked;
    for (const char* name : names)
        if (known.find(name) == known.end())
            asked.emplace_back(
                name, xcb_intern_atom(connection, 0, static_cast<std::uint16_t>(std::strlen(name)), name));
    for (const auto& [name, cookie] : asked) {
        const std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> reply(
            xcb_intern_atom_reply(connection, cookie, nullptr), &std::free);
        if (reply)
            known[name] = reply->atom;
    }
}

std::uint32_t X11Atom(const char* name)
{
    xcb_connection_t* connection = X11Connection();
    if (!connection)
        return XCB_ATOM_NONE;
    auto& known = KnownAtoms(connection);
    if (const auto found = known.find(name); found != known.end())
        return found->second;
    X11InternAtoms({ name });
    const auto found = known.find(name);
    return found != known.end() ? found->second : xcb_atom_t(XCB_ATOM_NONE);
}
