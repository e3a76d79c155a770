#include "Platform/Input/X11KeystrokePoster.h"

#include "Platform/Desktop/XcbReply.h"
#include "Platform/Input/KeymapSnapshot.h"

#include <xcb/xtest.h>
#include <xkbcommon/xkbcommon-keysyms.h>
#include <xkbcommon/xkbcommon-x11.h>
#include <xkbcommon/xkbcommon.h>

#include <QtGlobal>

#include <memory>
#include <vector>

namespace tavrix::platform {

namespace {

struct Connection {
    xcb_connection_t *raw = xcb_connect(nullptr, nullptr);
    ~Connection() { xcb_disconnect(raw); }
};

struct Context {
    xkb_context *raw = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
    ~Context() { xkb_context_unref(raw); }
};

void fake(xcb_connection_t *connection, std::uint8_t type, std::uint32_t keycode)
{
    xcb_test_fake_input(connection, type, static_cast<std::uint8_t>(keycode), XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
}

std::vector<std::uint32_t> heldKeys(xcb_connection_t *connection)
{
    std::vector<std::uint32_t> held;
    if (auto keys = adoptReply(xcb_query_keymap_reply(connection, xcb_query_keymap(connection), nullptr))) {
        for (std::uint32_t code = 8; code < 256; ++code)
            if ((keys->keys[code / 8] >> (code % 8)) & 1)
                held.push_back(code);
    }
    return held;
}

} // namespace

std::optional<QString> X11KeystrokePoster::postPaste()
{
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        return QStringLiteral("no X11 display to type into");
    const Connection connection;
    if (xcb_connection_has_error(connection.raw))
        return QStringLiteral("cannot connect to the X11 display");
    const xcb_query_extension_reply_t *xtest = xcb_get_extension_data(connection.raw, &xcb_test_id);
    if (!xtest || !xtest->present)
        return QStringLiteral("the X server has no XTest extension");
    const Context context;
    if (!context.raw
        || !xkb_x11_setup_xkb_extension(connection.raw, XKB_X11_MIN_MAJOR_XKB_VERSION, XKB_X11_MIN_MINOR_XKB_VERSION,
                                        XKB_X11_SETUP_XKB_EXTENSION_NO_FLAGS, nullptr, nullptr, nullptr, nullptr))
        return QStringLiteral("the X server has no XKB extension");
    const std::int32_t device = xkb_x11_get_core_keyboard_device_id(connection.raw);
    xkb_keymap *keymap = xkb_x11_keymap_new_from_device(context.raw, connection.raw, device, XKB_KEYMAP_COMPILE_NO_FLAGS);
    if (!keymap)
        return QStringLiteral("cannot read the keyboard layout");
    xkb_state *state = xkb_x11_state_new_from_device(keymap, connection.raw, device);
    const std::uint32_t group = state ? xkb_state_serialize_layout(state, XKB_STATE_LAYOUT_EFFECTIVE) : 0;
    xkb_state_unref(state);
    const KeymapSnapshot layout(keymap, group);

    const std::vector<std::uint32_t> control = layout.keycodesWithKeysym(XKB_KEY_Control_L);
    const std::vector<std::uint32_t> named = layout.keycodesWithKeysym(XKB_KEY_v);
    // Where no key types v, the key in the US V position.
    const std::uint32_t v = named.empty() ? layout.keycodeAt("AB04") : named.front();
    if (control.empty() || v == 0)
        return QStringLiteral("the keyboard layout has no Control or V key");

    for (const std::uint32_t code : heldKeys(connection.raw))
        if (layout.isModifierKey(code))
            fake(connection.raw, XCB_KEY_RELEASE, code);
    fake(connection.raw, XCB_KEY_PRESS, control.front());
    fake(connection.raw, XCB_KEY_PRESS, v);
    fake(connection.raw, XCB_KEY_RELEASE, v);
    fake(connection.raw, XCB_KEY_RELEASE, control.front());
    // A round trip, so that the server has the keys before the connection closes.
    std::free(xcb_get_input_focus_reply(connection.raw, xcb_get_input_focus(connection.raw), nullptr));
    return std::nullopt;
}

} // namespace tavrix::platform
