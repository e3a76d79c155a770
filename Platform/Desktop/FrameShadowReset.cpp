#include "Platform/Desktop/FrameShadowReset.h"

#include "Platform/Desktop/XcbAtom.h"
#include "Platform/Desktop/XcbReply.h"
#include "Platform/Desktop/XcbTree.h"

#include <xcb/xcb.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <optional>

namespace tavrix::platform {

namespace {

using namespace std::chrono_literals;

// xcompmgr watches the frame from the start of its mapping, then asks after each of the frame's
// windows before it paints: looked at this often, the frame is reset before that paint.
constexpr auto retry = 1ms;
// The window manager and the compositor take a window in within tens of milliseconds, even under load.
constexpr auto giveUp = 2s;
// Beyond the frame's edges: more than the reach of xcompmgr's shadow (its radius and offsets).
constexpr int shadowReach = 64;

// A compositing manager selects the frame's property changes once it has taken the frame in;
// the window manager does not.
bool compositorWatches(xcb_connection_t *connection, xcb_window_t frame)
{
    const auto attributes = adoptReply(xcb_get_window_attributes_reply(connection, xcb_get_window_attributes(connection, frame), nullptr));
    return attributes && (attributes->all_event_masks & XCB_EVENT_MASK_PROPERTY_CHANGE);
}

// A change of the frame's opacity that keeps its value: the window manager may copy a newer one
// from the window at any moment, which a value written here could undo. Appending nothing to
// it is a change of its own; a frame without one is given the opaque value that stands for none.
void touchOpacity(xcb_connection_t *connection, xcb_window_t frame)
{
    const xcb_atom_t opacity = internAtom(connection, "_NET_WM_WINDOW_OPACITY");
    const auto reply = adoptReply(xcb_get_property_reply(connection, xcb_get_property(connection, 0, frame, opacity, XCB_ATOM_CARDINAL, 0, 1), nullptr));
    if (reply && reply->type == XCB_ATOM_CARDINAL && reply->format == 32 && xcb_get_property_value_length(reply.get()) > 0) {
        xcb_change_property(connection, XCB_PROP_MODE_APPEND, frame, opacity, XCB_ATOM_CARDINAL, 32, 0, nullptr);
        return;
    }
    const uint32_t opaque = 0xFFFFFFFF;
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, frame, opacity, XCB_ATOM_CARDINAL, 32, 1, &opaque);
}

// Sent after the opacity on the same connection, so the compositor reads it after it dropped the shadow.
void exposeRootAround(xcb_connection_t *connection, xcb_window_t frame)
{
    const auto geometry = adoptReply(xcb_get_geometry_reply(connection, xcb_get_geometry(connection, frame), nullptr));
    if (!geometry)
        return;
    const int left = std::max(0, geometry->x - shadowReach);
    const int top = std::max(0, geometry->y - shadowReach);
    xcb_expose_event_t expose{};
    expose.response_type = XCB_EXPOSE;
    expose.window = geometry->root;
    expose.x = uint16_t(left);
    expose.y = uint16_t(top);
    expose.width = uint16_t(std::min(0xFFFF, geometry->x + geometry->width + shadowReach - left));
    expose.height = uint16_t(std::min(0xFFFF, geometry->y + geometry->height + shadowReach - top));
    // The server reads 32 bytes of every event sent.
    std::array<char, 32> event{};
    std::memcpy(event.data(), &expose, sizeof expose);
    xcb_send_event(connection, 0, geometry->root, XCB_EVENT_MASK_EXPOSURE, event.data());
}

void tellCompositor(xcb_connection_t *connection, xcb_window_t frame)
{
    touchOpacity(connection, frame);
    exposeRootAround(connection, frame);
    // A round trip: the connection closes next, and the server drops what it has not read of a closed connection.
    std::free(xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));
}

void watch(xcb_window_t window, const std::stop_token &stop)
{
    xcb_connection_t *connection = xcb_connect(nullptr, nullptr);
    const auto deadline = std::chrono::steady_clock::now() + giveUp;
    std::optional<xcb_window_t> frame;
    while (!xcb_connection_has_error(connection) && !stop.stop_requested() && std::chrono::steady_clock::now() < deadline) {
        if (!frame) {
            // The window itself is the root's child until the window manager has framed it.
            const xcb_window_t top = topLevelOf(connection, window);
            if (top == XCB_WINDOW_NONE)
                break;
            if (top != window)
                frame = top;
        }
        // Once found, the frame stays the window's for the whole show: only the compositor is waited for.
        if (frame && compositorWatches(connection, *frame)) {
            tellCompositor(connection, *frame);
            break;
        }
        std::this_thread::sleep_for(retry);
    }
    xcb_disconnect(connection);
}

} // namespace

void FrameShadowReset::start(uint32_t window)
{
    stop();
    m_watch = std::jthread([window](const std::stop_token &stop) { watch(window, stop); });
}

void FrameShadowReset::stop()
{
    if (!m_watch.joinable())
        return;
    m_watch.request_stop();
    m_watch.join();
}

} // namespace tavrix::platform
