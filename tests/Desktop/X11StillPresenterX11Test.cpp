#include "Platform/Desktop/BilinearScaler.h"
#include "Platform/Desktop/StillPresenter.h"
#include "tests/Panel/PixelDistance.h"
#include "tests/Support/Patience.h"

#include <QGuiApplication>
#include <QPainter>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>

#include <xcb/xcb.h>

#include <cstdlib>
#include <memory>

using tavrix::platform::BilinearScaler;
using tavrix::platform::StillPresenter;
using tavrix::test::patienceMs;

namespace {

xcb_connection_t *stillConnection()
{
    return qApp->nativeInterface<QNativeInterface::QX11Application>()->connection();
}

// What `window` shows once the server has handled every request sent so far, with its alpha
// when it has one.
QImage shownByServer(QWidget &window)
{
    const QSize size = window.size();
    const auto cookie = xcb_get_image(stillConnection(), XCB_IMAGE_FORMAT_Z_PIXMAP, xcb_window_t(window.winId()), 0, 0, uint16_t(size.width()),
                                      uint16_t(size.height()), ~0u);
    xcb_get_image_reply_t *reply = xcb_get_image_reply(stillConnection(), cookie, nullptr);
    if (!reply)
        return {};
    const QImage image(xcb_get_image_data(reply), size.width(), size.height(),
                       reply->depth == 32 ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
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
// A translucent window has an alpha channel, as under a compositing manager.
std::unique_ptr<StillPresenter> shownWithPresenter(QWidget &window, bool translucent = false)
{
    window.setAttribute(Qt::WA_TranslucentBackground, translucent);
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

namespace {

// Pixels of every alpha, as a card's rounded corners and a faded shadow have them.
QImage translucentPattern(QSize size)
{
    QImage image = stillPattern(size, 7);
    for (int y = 0; y < size.height(); ++y) {
        auto *row = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < size.width(); ++x) {
            const int alpha = (x + 2 * y) % 3 == 0 ? 255 : (x * 13 + y * 7) % 256;
            row[x] = qRgba(qRed(row[x]) * alpha / 255, qGreen(row[x]) * alpha / 255, qBlue(row[x]) * alpha / 255, alpha);
        }
    }
    return image;
}

// A canvas of the presenter's holding `image`.
QImage canvasWith(StillPresenter &presenter, const QImage &image)
{
    QImage canvas = presenter.canvas(image.size());
    QPainter painter(&canvas);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.drawImage(0, 0, image);
    return canvas;
}

// A frame of a pop-in: the still shrunk about the window's middle, off whole pixels, faded.
StillPresenter::Frame poppingFrame(QSize size)
{
    StillPresenter::Frame frame = wholeFrame(size);
    frame.origin = QPointF(0.35, 0.6);
    frame.centre = QPointF(207.3, 161.8);
    frame.scale = 0.931;
    frame.opacity = 0.62;
    return frame;
}

} // namespace

// The client scales a still that is one canvas itself, and the server only copies the frame: where
// the still lies the frame is the scaler's, pixel for pixel, whether the window holds the still's edge out to its
// border (no alpha) or shows clear beyond it, faded (with alpha).
TEST(X11StillPresenter, ACanvasStillsFrameIsScaledByTheClient)
{
    if (!BilinearScaler::handles(1))
        GTEST_SKIP() << "this processor lacks the scaler's vector instructions";
    for (const bool translucent : {false, true}) {
        SCOPED_TRACE(translucent ? "with alpha" : "without alpha");
        QWidget window;
        const std::unique_ptr<StillPresenter> presenter = shownWithPresenter(window, translucent);
        ASSERT_TRUE(presenter);
        const QSize size = window.size();
        const QImage still = translucent ? translucentPattern(size) : stillPattern(size, 3);
        const QImage canvas = canvasWith(*presenter, still);
        ASSERT_FALSE(canvas.isNull());
        ASSERT_TRUE(presenter->upload(size, {{canvas, QRect(QPoint(0, 0), size)}}));
        const StillPresenter::Frame frame = poppingFrame(size);
        presenter->present(frame);
        const QImage shown = shownByServer(window);

        const double inverse = 1 / frame.scale;
        const BilinearScaler::Mapping mapping{inverse, frame.centre * (1 - inverse) - frame.origin,
                                              translucent ? BilinearScaler::Edge::clear : BilinearScaler::Edge::held, translucent ? frame.opacity : 1};
        QImage scaled(size, QImage::Format_ARGB32_Premultiplied);
        ASSERT_TRUE(BilinearScaler::scale(still, mapping, scaled, frame.area));
        if (!translucent)
            scaled = scaled.convertToFormat(QImage::Format_RGB32);
        // Beyond it the server draws the held edge or nothing, which costs it next to nothing.
        const QRect place = QRectF(-mapping.shift * frame.scale, QSizeF(still.size()) * frame.scale).toAlignedRect();
        ASSERT_TRUE(frame.area.contains(place));
        EXPECT_EQ(shown.copy(place), scaled.copy(place));
        presenter->release();
    }
}

// The client's frame is the one the server would scale, within a level of a channel: inside the
// still, at its edges and corners, beyond it, faded in a window with alpha.
TEST(X11StillPresenter, TheClientsFrameIsTheServersWithinALevel)
{
    for (const bool translucent : {false, true}) {
        SCOPED_TRACE(translucent ? "with alpha" : "without alpha");
        QWidget window;
        const std::unique_ptr<StillPresenter> presenter = shownWithPresenter(window, translucent);
        ASSERT_TRUE(presenter);
        const QSize size = window.size();
        const QImage still = (translucent ? translucentPattern(size) : stillPattern(size, 3)).copy(0, 0, 380, 290);
        const StillPresenter::Frame frame = poppingFrame(size);
        // A still put together in the server is scaled by the server.
        ASSERT_TRUE(presenter->upload(still.size(), {{still, still.rect()}}));
        presenter->present(frame);
        const QImage byServer = shownByServer(window);
        ASSERT_TRUE(presenter->upload(still.size(), {{canvasWith(*presenter, still), still.rect()}}));
        presenter->present(frame);
        const QImage byClient = shownByServer(window);
        ASSERT_EQ(byClient.size(), byServer.size());
        EXPECT_LE(tavrix::test::worstChannelDistance(byClient, byServer), 1);
        presenter->release();
    }
}
