#include "Platform/Desktop/XcbTree.h"

#include "Platform/Desktop/XcbReply.h"

namespace tavrix::platform {

xcb_window_t topLevelOf(xcb_connection_t *connection, xcb_window_t window)
{
    while (window != XCB_WINDOW_NONE) {
        const auto tree = adoptReply(xcb_query_tree_reply(connection, xcb_query_tree(connection, window), nullptr));
        if (!tree || tree->parent == XCB_WINDOW_NONE)
            return XCB_WINDOW_NONE;
        if (tree->parent == tree->root)
            return window;
        window = tree->parent;
    }
    return XCB_WINDOW_NONE;
}

} // namespace tavrix::platform
