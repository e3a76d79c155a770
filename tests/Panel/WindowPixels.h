#pragma once

#include <QGuiApplication>
#include <QImage>
#include <QWidget>

#include <xcb/xcb.h>

#include <cstdlib>

namespace tavrix::test {

// What `window` shows on the server, once every request sent so far is handled; with `screen`,
// what the screen shows where the window is.
inline QImage onScreen(QWidget &window, bool screen = false)
{
    xcb_connection_t *connection = qApp->nativeInterface<QNativeInterface::QX11Application>()->connection();
    const QSize size = window.size() * window.devicePixelRatioF();
    auto id = xcb_window_t(window.winId());
    QPoint at;
    if (screen) {
        const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
        auto *place = xcb_translate_coordinates_reply(connection, xcb_translate_coordinates(connection, id, root, 0, 0), nullptr);
        if (!place)
            return {};
        id = root;
        at = QPoint(place->dst_x, place->dst_y);
        free(place);
    }
    const auto cookie = xcb_get_image(connection, XCB_IMAGE_FORMAT_Z_PIXMAP, id, int16_t(at.x()), int16_t(at.y()), uint16_t(size.width()),
                                      uint16_t(size.height()), ~0u);
    xcb_get_image_reply_t *reply = xcb_get_image_reply(connection, cookie, nullptr);
    if (!reply)
        return {};
    const QImage image(xcb_get_image_data(reply), size.width(), size.height(), QImage::Format_ARGB32_Premultiplied);
    QImage copy = image.copy();
    free(reply);
    return copy;
}

} // namespace tavrix::test
