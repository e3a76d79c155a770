#pragma once

#include <xcb/xcb.h>

#include <initializer_list>
#include <vector>

namespace tavrix::platform {

// The atom of `name` on `connection` (made when missing); XCB_ATOM_NONE when the server
// does not answer.
xcb_atom_t internAtom(xcb_connection_t *connection, const char *name);

// The atoms of `names`, in their order, asked for in a single round trip.
std::vector<xcb_atom_t> internAtoms(xcb_connection_t *connection, std::initializer_list<const char *> names);

} // namespace tavrix::platform
