#pragma once

#include <xcb/xcb.h>

namespace tavrix::platform {

// The screen number DISPLAY names (0 when it names none).
int defaultScreenNumber();

// Screen `number` of `connection`; null when there is no such screen.
xcb_screen_t *screenOf(xcb_connection_t *connection, int number);

} // namespace tavrix::platform
