#include "Platform/Desktop/XcbAtom.h"

#include "Platform/Desktop/XcbReply.h"

#include <cstring>

namespace tavrix::platform {

xcb_atom_t internAtom(xcb_connection_t *connection, const char *name)
{
    return internAtoms(connection, {name}).front();
}

std::vector<xcb_atom_t> internAtoms(xcb_connection_t *connection, std::initializer_list<const char *> names)
{
    std::vector<xcb_intern_atom_cookie_t> cookies;
    cookies.reserve(names.size());
    for (const char *name : names)
        cookies.push_back(xcb_intern_atom(connection, 0, uint16_t(std::strlen(name)), name));
    std::vector<xcb_atom_t> atoms;
    atoms.reserve(names.size());
    for (const xcb_intern_atom_cookie_t cookie : cookies) {
        const auto reply = adoptReply(xcb_intern_atom_reply(connection, cookie, nullptr));
        atoms.push_back(reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE));
    }
    return atoms;
}

} // namespace tavrix::platform
