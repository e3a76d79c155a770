#include "Platform/Desktop/StillPresenter.h"
#include "tests/Support/Patience.h"

#include <QGuiApplication>
#include <QPainter>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>

#include <xcb/xcb.h>

#include <cstdlib>
#include <memory>

using tavrix::platform::StillPresenter;
using tavrix::test::patienceMs;

namespace {

xcb_connection_t *stillConnection()
{
    return qApp->nativeInterface<QNativeInterface::QX11Application>()->connection();
}

// What `window` shows once the server has handled every request sent so far.
QImage shownByServer(QWidget &window)
{
    const QSize size = window.size();
    const auto cookie = xcb_get_image(stillConnection(), XCB_IMAGE_FORMAT_Z_PIXMAP, xcb_window_t(window.winId()), 0, 0, uint16_t(size.width()),
                                      uint16_t(size.height()), ~0u);
    xcb_get_image_reply_t *reply = xcb_get_image_reply(stillConnection(), cookie, nullptr);
    if (!reply)
        return {};
    const QImage image(xcb_get_image_data(reply), size.width(), size.height(), QImage::Format_RGB32);
    QImage copy = image.copy();
    free(reply);
    return copy;
}

// Opaque pixels that differ from each neighbour and from row to row, so that a row sent to the
// wrong place or with the wrong length shows.
QImage stillPattern(QSize size, int seed)
{
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < size.height(); ++y) {
        auto *row = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < size.width(); ++x)
            row[x] = qRgb((x * 7 + seed) & 0xff, (y * 5 + seed) & 0xff, (x + y + seed * 3) & 0xff);
    }
    return image;
}

// The pixels of `shown` under `target` that are not those of `expected`.
int pixelsUnlike(const QImage &shown, const QRect &target, const QImage &expected)
{
    int differing = 0;
    for (int y = 0; y < target.height(); ++y) {
        for (int x = 0; x < target.width(); ++x)
            differing += (shown.pixel(target.x() + x, target.y() + y) & 0xffffff) != (expected.pixel(x, y) & 0xffffff);
    }
    return differing;
}

// A 420 by 320 window, shown, and the still presenter for it; null when either is missing.
std::unique_ptr<StillPresenter> shownWithPresenter(QWidget &window)
{
    window.resize(420, 320);
    window.show();
    if (!QTest::qWaitForWindowExposed(&window, patienceMs))
        return nullptr;
    return StillPresenter::forWindow(*window.windowHandle());
}

// A frame that draws the still unscaled over the whole of a window of `size`.
StillPresenter::Frame wholeFrame(QSize size)
{
    StillPresenter::Frame frame;
    frame.area = QRect(QPoint(0, 0), size);
    frame.centre = QRectF(frame.area).center();
    return frame;
}

} // namespace

// Parts put in place of the still's pixels land exactly, the small ones (sent on the connection)
// as the large ones (through shared memory), and the rest of the still stays as it was.
TEST(X11StillPresenter, ReplacedPartsOfAnySizeLandPixelForPixel)
{
    QWidget window;
    const std::unique_ptr<StillPresenter> presenter = shownWithPresenter(window);
    ASSERT_TRUE(presenter);

    const QSize size = window.size();
    const QImage ground = stillPattern(size, 1);
    ASSERT_TRUE(presenter->upload(size, {{ground, QRect(QPoint(0, 0), size)}}));
    const struct {
        const char *name;
        QRect target;
    } parts[] = {{"one pixel", {3, 2, 1, 1}}, {"a key's lift", {40, 30, 172, 176}}, {"wider than tall", {230, 250, 180, 40}},
                 {"past the socket's share", {10, 10, 400, 300}}};
    for (int part = 0; part < int(std::size(parts)); ++part) {
        SCOPED_TRACE(parts[part].name);
        const QImage image = stillPattern(parts[part].target.size(), 40 + part * 30);
        ASSERT_TRUE(presenter->replace({image, parts[part].target}));
        presenter->present(wholeFrame(size));
        const QImage shown = shownByServer(window);
        ASSERT_EQ(shown.size(), size);
        EXPECT_EQ(pixelsUnlike(shown, parts[part].target, image), 0);
        // The last pixels of the still, outside every part.
        const QRect untouched(412, 312, 8, 8);
        EXPECT_EQ(pixelsUnlike(shown, untouched, ground.copy(untouched)), 0);
    }
    presenter->release();
}

// A still that is one canvas whole is drawn from the canvas's own memory, not from a copy: what
// is drawn into the canvas afterwards shows in the next frame.
TEST(X11StillPresenter, AStillThatIsOneCanvasIsDrawnWhereItLies)
{
    QWidget window;
    const std::unique_ptr<StillPresenter> presenter = shownWithPresenter(window);
    ASSERT_TRUE(presenter);

    const QSize size = window.size();
    QImage canvas = presenter->canvas(size);
    ASSERT_FALSE(canvas.isNull());
    const StillPresenter::Frame frame = wholeFrame(size);
    for (const int seed : {1, 90}) {
        SCOPED_TRACE(seed);
        const QImage drawn = stillPattern(size, seed);
        QPainter painter(&canvas);
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.drawImage(0, 0, drawn);
        painter.end();
        if (seed == 1) {
            ASSERT_TRUE(presenter->upload(size, {{canvas, frame.area}}));
        }
        presenter->present(frame);
        const QImage shown = shownByServer(window);
        ASSERT_EQ(shown.size(), size);
        EXPECT_EQ(pixelsUnlike(shown, frame.area, drawn), 0);
    }
    presenter->release();
}

// An overlay lies over the still in every frame, scaled about the frame's centre with it, and a
// faded frame fades the two as one picture: an opaque overlay hides the still under it. Cleared,
// it leaves the still as it was.
TEST(X11StillPresenter, OverlaysLieOverTheStillInEveryFrameAndFadeWithIt)
{
    QWidget window;
    window.setAttribute(Qt::WA_TranslucentBackground);
    const std::unique_ptr<StillPresenter> presenter = shownWithPresenter(window);
    ASSERT_TRUE(presenter);

    const QSize size = window.size();
    const QImage still = stillPattern(size, 1);
    ASSERT_TRUE(presenter->upload(size, {{still, QRect(QPoint(0, 0), size)}}));
    QImage overlay(60, 40, QImage::Format_ARGB32_Premultiplied);
    overlay.fill(QColor(0, 0, 255));
    const QRect target(100, 80, 60, 40);
    ASSERT_TRUE(presenter->setOverlay(7, {overlay, target}));
    StillPresenter::Frame frame = wholeFrame(size);
    presenter->present(frame);
    EXPECT_EQ(pixelsUnlike(shownByServer(window), target, overlay), 0);

    frame.scale = 0.5;
    frame.opacity = 0.5;
    presenter->present(frame);
    const QImage shown = shownByServer(window);
    const QPointF centre = frame.centre;
    const QRect halved = QRectF(centre + (QPointF(target.topLeft()) - centre) * 0.5, QSizeF(target.size()) * 0.5).toAlignedRect().adjusted(2, 2, -2, -2);
    int unlike = 0;
    for (int y = halved.top(); y <= halved.bottom(); ++y) {
        for (int x = halved.left(); x <= halved.right(); ++x) {
            const QRgb pixel = shown.pixel(x, y);
            unlike += qRed(pixel) > 1 || qGreen(pixel) > 1 || std::abs(qBlue(pixel) - 128) > 1;
        }
    }
    EXPECT_EQ(unlike, 0) << "of " << halved.width() * halved.height() << " pixels";

    presenter->clearOverlay(7);
    presenter->present(wholeFrame(size));
    EXPECT_EQ(pixelsUnlike(shownByServer(window), target, still.copy(target)), 0);
    presenter->release();
}
