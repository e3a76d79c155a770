#include "Platform/Desktop/XcbAtom.h"

#include "Platform/Desktop/XcbReply.h"

#include <cstring>

namespace tavrix::platform {

xcb_atom_t internAtom(xcb_connection_t *connection, const char *name)
{
    const auto cookie = xcb_intern_atom(connection, 0, uint16_t(std::strlen(name)), name);
    const auto reply = adoptReply(xcb_intern_atom_reply(connection, cookie, nullptr));
    return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
}

} // namespace tavrix::platform
