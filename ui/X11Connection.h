#pragma once

#include <cstdint>
#include <initializer_list>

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
