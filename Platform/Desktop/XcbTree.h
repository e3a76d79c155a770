#pragma once

#include <xcb/xcb.h>

namespace tavrix::platform {

// The root's child that holds `window`: the window manager's frame around it, or the window
// itself while it has none. XCB_WINDOW_NONE when the server has no such window, or for the root.
xcb_window_t topLevelOf(xcb_connection_t *connection, xcb_window_t window);

} // namespace tavrix::platform
