#include "tests/Support/PaintedWindow.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <stdexcept>

namespace tavrix::test {

PaintedWindow::PaintedWindow(const QPoint &position, const QImage &picture) : m_display(XOpenDisplay(nullptr))
{
    if (!m_display)
        throw std::runtime_error("x11 tests need DISPLAY: run them through launchers/with-xvfb");
    XSetWindowAttributes attributes{};
    attributes.override_redirect = True;
    attributes.background_pixel = 0;
    m_window = XCreateWindow(m_display, DefaultRootWindow(m_display), position.x(), position.y(), unsigned(picture.width()),
                             unsigned(picture.height()), 0, CopyFromParent, InputOutput, CopyFromParent,
                             CWOverrideRedirect | CWBackPixel, &attributes);
    XSelectInput(m_display, m_window, StructureNotifyMask);
    XMapRaised(m_display, m_window);
    XEvent event;
    do
        XWindowEvent(m_display, m_window, StructureNotifyMask, &event);
    while (event.type != MapNotify);
    paint(picture);
}

PaintedWindow::~PaintedWindow()
{
    XDestroyWindow(m_display, m_window);
    XCloseDisplay(m_display);
}

void PaintedWindow::lower()
{
    XLowerWindow(m_display, m_window);
    XSync(m_display, False);
}

// The picture becomes the window's background, which the server itself puts back wherever
// another window uncovers it, as a real application would repaint.
void PaintedWindow::paint(const QImage &picture)
{
    QImage pixels = picture.convertToFormat(QImage::Format_RGB32);
    XImage *image = XCreateImage(m_display, DefaultVisual(m_display, DefaultScreen(m_display)), 24, ZPixmap, 0,
                                 reinterpret_cast<char *>(pixels.bits()), unsigned(pixels.width()),
                                 unsigned(pixels.height()), 32, int(pixels.bytesPerLine()));
    const Pixmap background = XCreatePixmap(m_display, m_window, unsigned(pixels.width()), unsigned(pixels.height()),
                                            unsigned(DefaultDepth(m_display, DefaultScreen(m_display))));
    GC gc = XCreateGC(m_display, background, 0, nullptr);
    XPutImage(m_display, background, gc, image, 0, 0, 0, 0, unsigned(pixels.width()), unsigned(pixels.height()));
    XFreeGC(m_display, gc);
    image->data = nullptr; // the QImage owns the pixels
    XDestroyImage(image);
    XSetWindowBackgroundPixmap(m_display, m_window, background);
    XFreePixmap(m_display, background);
    XClearWindow(m_display, m_window);
    XSync(m_display, False);
}

QImage PaintedWindow::rootPixels(Display *display, const QRect &area)
{
    XImage *pixels = XGetImage(display, DefaultRootWindow(display), area.x(), area.y(), unsigned(area.width()),
                               unsigned(area.height()), AllPlanes, ZPixmap);
    if (!pixels)
        return {};
    // Xvfb runs on this machine: 32-bit pixels in the host's order, as QImage keeps them.
    QImage result = QImage(reinterpret_cast<const uchar *>(pixels->data), pixels->width, pixels->height,
                           pixels->bytes_per_line, QImage::Format_RGB32)
                        .copy();
    XDestroyImage(pixels);
    return result;
}

QImage PaintedWindow::halfAndChecker(const QSize &size, QRgb colour)
{
    QImage picture(size, QImage::Format_RGB32);
    for (int y = 0; y < size.height(); ++y) {
        for (int x = 0; x < size.width(); ++x) {
            const bool left = x < size.width() / 2;
            picture.setPixel(x, y, left ? colour : ((x + y) % 2 ? qRgb(255, 255, 255) : qRgb(0, 0, 0)));
        }
    }
    return picture;
}

bool PaintedWindow::isChecker(const QImage &image, const QRect &area)
{
    const auto blackOrWhite = [&](int x, int y) {
        const QRgb pixel = image.pixel(x, y) | 0xff000000u;
        return pixel == qRgb(0, 0, 0) || pixel == qRgb(255, 255, 255);
    };
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            if (!blackOrWhite(x, y))
                return false;
            if (x < area.right() && image.pixel(x, y) == image.pixel(x + 1, y))
                return false;
            if (y < area.bottom() && image.pixel(x, y) == image.pixel(x, y + 1))
                return false;
        }
    }
    return true;
}

} // namespace tavrix::test
