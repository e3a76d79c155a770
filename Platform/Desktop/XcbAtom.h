#pragma once

#include <xcb/xcb.h>

namespace tavrix::platform {

// The atom of `name` on `connection` (made when missing); XCB_ATOM_NONE when the server
// does not answer.
xcb_atom_t internAtom(xcb_connection_t *connection, const char *name);

} // namespace tavrix::platform
