/*
 * Keeps the program's dealings with the X server over xcb: a cache of atoms asked for on Qt's
 * connection, and a second connection opened beside it. An atom's request is sent first and its
 * cookie kept as pending; reading the reply moves the name to the known ones, so asking early lets
 * a later lookup find its answer already there. The second connection interns its own atom and
 * never touches that cache, which has no lock and is shared by all the lookups.
 */
#include "X11Connection.h"

#include <QGuiApplication>

#include <chrono>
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
    // Null before the application object exists and after it is gone, so callers at either end of
    // the program get null too.
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->connection() : nullptr;
}

namespace {

// The atoms asked for so far, on the connection they were asked on, and
// those asked for whose answers are not read yet. The program has one
// connection for its life; a test's new application a new one, and the
// questions of the old one go with it.
struct Atoms {
    std::map<std::string, xcb_atom_t> known;
    std::map<std::string, xcb_intern_atom_cookie_t> pending;
};

Atoms& AtomsOf(xcb_connection_t* connection)
{
    static xcb_connection_t* askedOn = nullptr;
    static Atoms atoms;
    if (connection != askedOn) {
        // The old cookies are dropped unread: their sequence numbers mean something only on the
        // connection that issued them.
        atoms = Atoms();
        askedOn = connection;
    }
    return atoms;
}

}  // namespace

void X11AskAtoms(std::initializer_list<const char*> names)
{
    xcb_connection_t* connection = X11Connection();
    if (!connection)
        return;
    Atoms& atoms = AtomsOf(connection);
    bool asked = false;
    for (const char* name : names) {
        // A name whose request failed is in neither map, so it is asked again the next time.
        if (atoms.known.count(name) == 0 && atoms.pending.count(name) == 0) {
            atoms.pending.emplace(
                name, xcb_intern_atom(connection, 0, static_cast<std::uint16_t>(std::strlen(name)), name));
            asked = true;
        }
    }
    // Sent now, not at Qt's next flush: the answers come while the program
    // goes on.
    if (asked)
        xcb_flush(connection);
}

void X11InternAtoms(std::initializer_list<const char*> names)
{
    xcb_connection_t* connection = X11Connection();
    if (!connection)
        return;
    // All the questions first, then the answers: one round trip for them all.
    X11AskAtoms(names);
    Atoms& atoms = AtomsOf(connection);
    for (const char* name : names) {
        // A name already known has no cookie here, nor has the second of two equal names in the
        // list.
        const auto asked = atoms.pending.find(name);
        if (asked == atoms.pending.end())
            continue;
        const std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> reply(
            xcb_intern_atom_reply(connection, asked->second, nullptr), &std::free);
        // Erased even when the reply is null: a cookie can be read only once.
        atoms.pending.erase(asked);
        if (reply)
            atoms.known[name] = reply->atom;
    }
}

std::uint32_t X11Atom(const char* name)
{
    xcb_connection_t* connection = X11Connection();
    if (!connection)
        return XCB_ATOM_NONE;
    // Still good after X11InternAtoms below, which fills this same static object.
    const Atoms& atoms = AtomsOf(connection);
    if (const auto found = atoms.known.find(name); found != atoms.known.end())
        return found->second;
    X11InternAtoms({ name });
    const auto found = atoms.known.find(name);
    return found != atoms.known.end() ? found->second : xcb_atom_t(XCB_ATOM_NONE);
}

// Also runs on each early return of OpenOwnX11Connection; xcb wants even a failed connection
// disconnected. The server destroys the window with it.
OwnX11Connection::~OwnX11Connection()
{
    if (connection)
        xcb_disconnect(connection);
}

namespace {

bool SameServer(xcb_connection_t* qts, const OwnX11Connection& own)
{
    // Clock and address mixed, so that a value left by another attempt is unlikely to match.
    const auto mark = static_cast<std::uint32_t>(
        std::chrono::steady_clock::now().time_since_epoch().count() ^ reinterpret_cast<std::uintptr_t>(&own));
    xcb_change_property(
        own.connection, XCB_PROP_MODE_REPLACE, own.window, own.property, XCB_ATOM_INTEGER, 32, 1, &mark);
    // Through to the server before Qt's connection asks: a round trip on ours.
    std::free(xcb_get_input_focus_reply(own.connection, xcb_get_input_focus(own.connection), nullptr));
    const std::unique_ptr<xcb_get_property_reply_t, decltype(&std::free)> seen(
        xcb_get_property_reply(
            qts, xcb_get_property(qts, 0, own.window, own.property, XCB_ATOM_INTEGER, 0, 1), nullptr),
        &std::free);
    return seen && seen->format == 32 && xcb_get_property_value_length(seen.get()) == 4
        && *static_cast<const std::uint32_t*>(xcb_get_property_value(seen.get())) == mark;
}

}  // namespace

std::unique_ptr<OwnX11Connection> OpenOwnX11Connection(xcb_connection_t* qts, const char* propertyName)
{
    if (!qts)
        return nullptr;
    auto own = std::make_unique<OwnX11Connection>();
    int screenNumber = 0;
    own->connection = xcb_connect(nullptr, &screenNumber);
    if (xcb_connection_has_error(own->connection))
        return nullptr;
    xcb_screen_iterator_t screen = xcb_setup_roots_iterator(xcb_get_setup(own->connection));
    // With screen number 1 and two screens, one step leaves rem at 1; with a single screen it
    // leaves 0, and nothing is opened.
    for (; screen.rem > 0 && screenNumber > 0; --screenNumber)
        xcb_screen_next(&screen);
    if (screen.rem == 0)
        return nullptr;
    // Sent before the window is made and read after, so that both cost one round trip.
    const xcb_intern_atom_cookie_t named
        = xcb_intern_atom(own->connection, 0, static_cast<std::uint16_t>(std::strlen(propertyName)), propertyName);
    own->window = xcb_generate_id(own->connection);
    const std::uint32_t events = XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_create_window(own->connection, XCB_COPY_FROM_PARENT, own->window, screen.data->root, -1, -1, 1, 1, 0,
        XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK, &events);
    const std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> atom(
        xcb_intern_atom_reply(own->connection, named, nullptr), &std::free);
    if (!atom)
        return nullptr;
    own->property = atom->atom;
    // Needs window and property set. Its mark leaves a property event queued on the new
    // connection, which a reader must drop first.
    if (!SameServer(qts, *own))
        return nullptr;
    return own;
}
