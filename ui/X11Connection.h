#pragma once

#include <cstdint>
#include <initializer_list>
#include <memory>

struct xcb_connection_t;

// Qt's own connection to the X server, where the program runs on one (the
// xcb platform); null under Wayland and offscreen.
xcb_connection_t* X11Connection();

// The atom of a name on that connection, asked of the server once per
// name; 0 (XCB_ATOM_NONE) without a connection or an answer.
std::uint32_t X11Atom(const char* name);
// Asks the server for the atoms of several names at once, in one round trip;
// X11Atom then knows them.
void X11InternAtoms(std::initializer_list<const char*> names);
// Asks the server for them without waiting: X11Atom and X11InternAtoms read
// the answers, which have come by then if asked early enough.
void X11AskAtoms(std::initializer_list<const char*> names);

// A connection of the program's own to the X server, for what must not wait
// for Qt's event loop (Qt reads its own connection), with a window nobody
// sees whose property changes come back stamped with the server's time.
struct OwnX11Connection {
    OwnX11Connection() = default;
    OwnX11Connection(const OwnX11Connection&) = delete;
    OwnX11Connection& operator=(const OwnX11Connection&) = delete;
    ~OwnX11Connection();

    xcb_connection_t* connection = nullptr;
    std::uint32_t window = 0;
    // The window's property whose changes are stamped.
    std::uint32_t property = 0;
};

// Opens one to the server that qts (Qt's connection) reaches, by $DISPLAY,
// which may name another one than Qt was told to use: the connection is
// given only once a mark set through it was read back through qts. Null
// where it cannot be made or reaches another server. Any thread may call
// it; it waits for a few round trips.
std::unique_ptr<OwnX11Connection> OpenOwnX11Connection(xcb_connection_t* qts, const char* propertyName);
