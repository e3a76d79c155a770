#include "DAVev/Panel/PanelCardView.h"
#include "DAVev/Panel/PanelPop.h"
#include "DAVev/Panel/PanelPresentation.h"
#include "DAVev/Panel/ThemeStore.h"
#include "Platform/Desktop/CompositorWatch.h"
#include "Platform/Desktop/FloatingWindow.h"
#include "Platform/Desktop/XcbAtom.h"
#include "Platform/Runtime/Preferences.h"
#include "tests/Panel/CardWindow.h"
#include "tests/Panel/PixelDistance.h"
#include "tests/Panel/WindowPixels.h"
#include "tests/Support/ManualScheduler.h"
#include "tests/Support/PaintWatch.h"
#include "tests/Support/Patience.h"

#include <QGuiApplication>
#include <QPainter>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

#include <xcb/res.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <optional>
#include <string>
#include <utility>

using namespace tavrix;
using tavrix::platform::Preferences;
using tavrix::test::ManualScheduler;
using tavrix::test::onScreen;
using tavrix::test::patienceMs;

namespace {

xcb_connection_t *connection()
{
    return qApp->nativeInterface<QNativeInterface::QX11Application>()->connection();
}

// Bits per pixel of the window as the server made it: 32 with an alpha channel.
int depthOf(QWidget &window)
{
    xcb_get_geometry_reply_t *reply = xcb_get_geometry_reply(connection(), xcb_get_geometry(connection(), xcb_window_t(window.winId())), nullptr);
    const int depth = reply ? reply->depth : 0;
    free(reply);
    return depth;
}

// Pictures and pixmaps the server holds for the client of `window`.
int serverPictures(QWidget &window)
{
    const auto cookie = xcb_res_query_client_resources(connection(), xcb_window_t(window.winId()));
    xcb_res_query_client_resources_reply_t *reply = xcb_res_query_client_resources_reply(connection(), cookie, nullptr);
    if (!reply)
        return -1;
    const xcb_atom_t picture = platform::internAtom(connection(), "PICTURE");
    const xcb_atom_t pixmap = platform::internAtom(connection(), "PIXMAP");
    int count = 0;
    for (auto type = xcb_res_query_client_resources_types_iterator(reply); type.rem; xcb_res_type_next(&type)) {
        if (type.data->resource_type == picture || type.data->resource_type == pixmap)
            count += int(type.data->count);
    }
    free(reply);
    return count;
}

// A patch of one colour, so that a change of content is easy to find in a frame.
class Patch : public QWidget {
public:
    QColor colour = QColor(220, 40, 40);

protected:
    void paintEvent(QPaintEvent *) override { QPainter(this).fillRect(QRect(60, 40, 80, 70), colour); }
};

// Counts events of one type reaching a widget.
class EventCounter : public QObject {
public:
    EventCounter(QObject *watched, QEvent::Type type) : m_type(type) { watched->installEventFilter(this); }
    int count = 0;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        count += event->type() == m_type;
        return false;
    }

private:
    QEvent::Type m_type;
};

// Runs `action` after the first event of one type reaching a widget, queued: once what the
// event does at once is done, before anything its handling queued.
class AfterFirstEvent : public QObject {
public:
    AfterFirstEvent(QObject *watched, QEvent::Type type, std::function<void()> action) : m_type(type), m_action(std::move(action))
    {
        watched->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == m_type && m_action)
            QMetaObject::invokeMethod(this, std::exchange(m_action, nullptr), Qt::QueuedConnection);
        return false;
    }

private:
    QEvent::Type m_type;
    std::function<void()> m_action;
};

// A card on glass in a translucent top-level window on the test's X display.
class PanelCardViewX11 : public ::testing::Test {
protected:
    ManualScheduler scheduler;
    Preferences preferences{Preferences::defaultPath()};
    ThemeStore themeStore{preferences};
    PanelPresentation presentation;
    Patch *patch = new Patch;
    QWidget window;
    PanelCardView *view = new PanelCardView(themeStore, presentation, scheduler, patch, {QSize(200, 150), 18, [] { return false; }}, &window);

    void SetUp() override
    {
        test::fillCardWindow(window, view, QSize(264, 214));
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window, patienceMs));
    }

    // Lets Qt do what a turn of its event loop would, such as repainting what the first frame of
    // a pop-in moved.
    static void settle()
    {
        for (int turn = 0; turn < 3; ++turn)
            QCoreApplication::processEvents();
    }

    // Runs the animation for `seconds`, the last frame with Qt idle before it: what the window
    // then shows comes from that frame alone.
    void advanceToFrame(double seconds)
    {
        scheduler.advance(seconds - PanelPop::frameInterval);
        settle();
        scheduler.advance(PanelPop::frameInterval);
    }

    QImage onScreen() { return test::onScreen(window); }

    // The same frame as Qt paints it.
    QImage painted() { return window.grab().toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied); }

    int serverPictures() { return ::serverPictures(window); }
};

// The card in a floating window, not yet shown; the compositing manager the other tests expect
// is back afterwards.
class PanelCardViewOpaqueX11 : public ::testing::Test {
protected:
    ManualScheduler scheduler;
    Preferences preferences{Preferences::defaultPath()};
    ThemeStore themeStore{preferences};
    PanelPresentation presentation;
    platform::FloatingWindow window{{platform::FloatingWindow::Level::normal, false, true, false}};
    Patch *patch = new Patch;
    PanelCardView *view = new PanelCardView(themeStore, presentation, scheduler, patch, {QSize(200, 150), 18, [] { return false; }}, &window);

    PanelCardViewOpaqueX11()
    {
        auto *fill = new QVBoxLayout(&window);
        fill->setContentsMargins(0, 0, 0, 0);
        fill->addWidget(view);
        window.resize(264, 214);
    }
    ~PanelCardViewOpaqueX11() override { platform::CompositorWatch::shared().setPresent(true); }

    // Shown without a compositing manager.
    void showBare()
    {
        platform::CompositorWatch::shared().setPresent(false);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window, patienceMs));
        ASSERT_TRUE(window.drawsOpaque());
    }

    static void settle()
    {
        for (int turn = 0; turn < 3; ++turn)
            QCoreApplication::processEvents();
    }

    // Pixels the window shows inside the outline it is cut to that are black (nothing drawn
    // there, or clear pixels of a picture).
    int blackInOutline()
    {
        const QImage shown = onScreen(window, true);
        int black = 0;
        for (const QRect &rect : window.mask()) {
            for (int y = rect.top(); y <= rect.bottom(); ++y) {
                for (int x = rect.left(); x <= rect.right(); ++x) {
                    const QRgb pixel = shown.pixel(x, y);
                    black += std::max({qRed(pixel), qGreen(pixel), qBlue(pixel)}) < 24;
                }
            }
        }
        return black;
    }

    // Puts a green mark straight into the window, after every request sent so far: a frame the
    // server draws over it again takes it away.
    void markFrame()
    {
        const auto id = xcb_window_t(window.winId());
        const xcb_gcontext_t gc = xcb_generate_id(connection());
        const uint32_t green = 0x00ff00;
        xcb_create_gc(connection(), gc, id, XCB_GC_FOREGROUND, &green);
        const xcb_rectangle_t rectangle{int16_t(mark.x()), int16_t(mark.y()), uint16_t(mark.width()), uint16_t(mark.height())};
        xcb_poly_fill_rectangle(connection(), id, gc, 1, &rectangle);
        xcb_free_gc(connection(), gc);
        xcb_flush(connection());
    }

    bool showsMark()
    {
        const QRgb pixel = onScreen(window).pixel(mark.center());
        return qRed(pixel) < 16 && qGreen(pixel) > 240 && qBlue(pixel) < 16;
    }

    // Over the card's middle.
    const QRect mark{126, 101, 12, 12};
};

struct FrameCase {
    const char *name;
    double panelScale;
    double shownFor;  // seconds of pop-in
    double hiddenFor; // then seconds of fade-out, or none
};

} // namespace

TEST_F(PanelCardViewX11, TheServersFrameIsTheFrameQtWouldPaint)
{
    const FrameCase cases[] = {
        {"pop-in start", 1, 0.04, 0},
        {"pop-in growing", 1, 0.1, 0},
        {"pop-in overshoot", 1, 0.3, 0},
        {"half-way fade-out", 1, 1, 0.1},
        {"smaller panel scale", 0.8, 0.1, 0},
        {"larger panel scale", 1.25, 0.15, 0},
    };
    for (const FrameCase &frame : cases) {
        SCOPED_TRACE(frame.name);
        themeStore.setPanelScale(frame.panelScale);
        presentation.setVisible(true);
        if (frame.hiddenFor > 0) {
            scheduler.advance(frame.shownFor);
            presentation.setVisible(false);
            advanceToFrame(frame.hiddenFor);
        } else {
            advanceToFrame(frame.shownFor);
        }
        ASSERT_TRUE(view->drawsStill());
        const QImage server = onScreen();
        const QImage expected = painted();
        ASSERT_EQ(server.size(), expected.size());
        // Card, shadow below it, edge, and the clear corner, where scaling shows first.
        for (const QPoint at : {QPoint(132, 107), QPoint(100, 75), QPoint(132, 60), QPoint(132, 34), QPoint(40, 107), QPoint(132, 198),
                                QPoint(2, 2), QPoint(260, 210)}) {
            EXPECT_LE(test::channelDistance(server.pixel(at), expected.pixel(at)), 4) << at.x() << "," << at.y();
        }
        EXPECT_LE(test::worstChannelDistance(server, expected), 6);

        EXPECT_GT(qAlpha(server.pixel(132, 107)), 0);
        presentation.setVisible(false);
        scheduler.advance(1);
    }
}

TEST_F(PanelCardViewX11, FramesAreDrawnByTheServerWithoutQtPainting)
{
    presentation.setVisible(true);
    scheduler.advance(0.05);
    settle();
    EventCounter paints(view->viewport(), QEvent::Paint);
    const QImage before = onScreen();
    for (int frame = 0; frame < 6; ++frame) {
        scheduler.advance(PanelPop::frameInterval);
        settle();
    }
    const QImage after = onScreen();
    EXPECT_EQ(paints.count, 0);
    EXPECT_NE(before, after);
    EXPECT_LE(test::channelDistance(after.pixel(132, 107), painted().pixel(132, 107)), 4);
}

TEST_F(PanelCardViewX11, ContentChangedDuringThePopInShowsInTheNextFrame)
{
    presentation.setVisible(true);
    advanceToFrame(0.1);
    const QRgb red = onScreen().pixel(132, 107);
    ASSERT_GT(qRed(red), 2 * qBlue(red));
    patch->colour = QColor(40, 40, 220);
    patch->update();
    QCoreApplication::processEvents();
    scheduler.advance(PanelPop::frameInterval);
    ASSERT_TRUE(view->drawsStill());
    const QRgb blue = onScreen().pixel(132, 107);
    EXPECT_GT(qBlue(blue), 2 * qRed(blue));
}

// A panel pops in on the turn after its window is ordered in, before the window is on screen.
TEST_F(PanelCardViewX11, APopInBegunBeforeTheWindowIsOnScreenShowsOnceItIs)
{
    window.hide();
    QCoreApplication::processEvents();
    window.show();
    presentation.setVisible(true);
    // Frames made before Qt has heard of the mapping.
    scheduler.advance(0.1);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window, patienceMs));
    settle();
    ASSERT_TRUE(view->drawsStill());
    const QImage server = onScreen();
    const QImage expected = painted();
    ASSERT_EQ(server.size(), expected.size());
    EXPECT_LE(test::worstChannelDistance(server, expected), 6);
    EXPECT_GT(qAlpha(server.pixel(132, 107)), 0);
}

TEST_F(PanelCardViewX11, NoPictureIsLeftOnTheServerOnceHidden)
{
    const int idle = serverPictures();
    ASSERT_GE(idle, 0);
    presentation.setVisible(true);
    scheduler.advance(0.1);
    QCoreApplication::processEvents();
    EXPECT_GT(serverPictures(), idle);

    scheduler.advance(1);
    presentation.setVisible(false);
    scheduler.advance(1);
    window.hide();
    QCoreApplication::processEvents();
    EXPECT_EQ(serverPictures(), idle);
}

// Without a compositing manager the window is the opaque card cut to its outline and draws every
// frame itself, also in a show that takes its still anew (the content changed while hidden).
TEST_F(PanelCardViewOpaqueX11, EveryPopInFrameShowsTheCard)
{
    platform::CompositorWatch::shared().setPresent(false);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window, patienceMs));
    ASSERT_TRUE(window.drawsOpaque());

    for (int show = 1; show <= 2; ++show) {
        SCOPED_TRACE(show);
        patch->update();
        presentation.setVisible(true);
        scheduler.advance(0.1);
        for (int turn = 0; turn < 3; ++turn)
            QCoreApplication::processEvents();
        ASSERT_TRUE(view->drawsStill());
        const QRgb centre = onScreen(window).pixel(132, 107);
        EXPECT_GT(qRed(centre), 2 * qBlue(centre));
        scheduler.advance(1);
        presentation.setVisible(false);
        scheduler.advance(1);
        QCoreApplication::processEvents();
    }
}

// A compositing manager may come and go while the application runs: each show takes the surface
// the mode needs (no alpha without one, so nothing clears or composites it), and the window
// shows its card, drawn by the server when it can, in either.
TEST_F(PanelCardViewOpaqueX11, EachShowTakesTheSurfaceItsModeNeeds)
{
    for (const bool composited : {false, true, false, true}) {
        SCOPED_TRACE(composited ? "composited" : "bare");
        platform::CompositorWatch::shared().setPresent(composited);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window, patienceMs));
        EXPECT_EQ(window.drawsOpaque(), !composited);
        EXPECT_EQ(depthOf(window), composited ? 32 : 24);

        const int idle = serverPictures(window);
        presentation.setVisible(true);
        scheduler.advance(0.1);
        for (int turn = 0; turn < 3; ++turn)
            QCoreApplication::processEvents();
        ASSERT_TRUE(view->drawsStill());
        EXPECT_GT(serverPictures(window), idle) << "the server draws the frames in either mode";
        scheduler.advance(1);
        for (int turn = 0; turn < 3; ++turn)
            QCoreApplication::processEvents();
        const QRgb centre = onScreen(window).pixel(132, 107);
        EXPECT_GT(qRed(centre), 2 * qBlue(centre));
        presentation.setVisible(false);
        scheduler.advance(1);
        window.hide();
        QCoreApplication::processEvents();
    }
}

// Without a compositing manager the server scales the opaque still too: the client draws neither
// the view nor the ground of the outline for the frames after the first.
TEST_F(PanelCardViewOpaqueX11, FramesAfterTheFirstAreDrawnByTheServer)
{
    showBare();
    presentation.setVisible(true);
    scheduler.advance(0.03);
    settle();
    EventCounter viewPaints(view->viewport(), QEvent::Paint);
    EventCounter windowPaints(&window, QEvent::Paint);
    const QImage before = onScreen(window);
    for (int frame = 0; frame < 8; ++frame) {
        scheduler.advance(PanelPop::frameInterval);
        settle();
    }
    ASSERT_TRUE(view->drawsStill());
    // Each of these frames grows the outline and is drawn once the window manager's frame has
    // taken it, at the expose that follows.
    EXPECT_TRUE(QTest::qWaitFor([&] { return onScreen(window) != before; }, patienceMs));
    EXPECT_EQ(viewPaints.count, 0);
    EXPECT_EQ(windowPaints.count, 0);
}

// The scaled still reaches the window's outline everywhere: between the card and the cut edge
// the still's edge shows, never black; at rest the live card takes over where the last frame was.
TEST_F(PanelCardViewOpaqueX11, NoFrameShowsBlackInsideTheOutline)
{
    // Glass and ground far from black.
    themeStore.setTheme(PanelTheme::sunset);
    showBare();
    const struct {
        const char *name;
        double at; // seconds into the show
        bool still;
    } moments[] = {{"early pop-in", 0.03, true}, {"growing", 0.1, true}, {"overshoot", 0.2, true}, {"at rest", 1.5, false}};
    for (int show = 1; show <= 2; ++show) {
        presentation.setVisible(true);
        double now = 0;
        for (const auto &moment : moments) {
            SCOPED_TRACE(std::string(moment.name) + ", show " + std::to_string(show));
            scheduler.advance(moment.at - now);
            now = moment.at;
            settle();
            ASSERT_EQ(view->drawsStill(), moment.still);
            ASSERT_FALSE(window.mask().isEmpty());
            // The window manager's frame takes a grown outline a moment later; what it then
            // exposes is drawn again.
            EXPECT_TRUE(QTest::qWaitFor([&] { return blackInOutline() == 0; }, patienceMs)) << blackInOutline() << " black pixels";
            const QRgb centre = onScreen(window).pixel(132, 107);
            EXPECT_GT(qRed(centre), 2 * qBlue(centre));
        }
        presentation.setVisible(false);
        scheduler.advance(1);
        settle();
    }
}

// A show's window is mapped as its pop-in starts: its first picture, painted for the expose of
// the mapping, is the card, never the bare ground the server's frames would be drawn over later.
TEST_F(PanelCardViewOpaqueX11, AShowsFirstPictureIsTheCard)
{
    platform::CompositorWatch::shared().setPresent(false);
    window.show();
    presentation.setVisible(true);
    scheduler.advance(0.05);
    ASSERT_FALSE(window.windowHandle()->isExposed());
    // Read once the first paint is flushed, before anything that paint queued runs.
    std::optional<QRgb> centre;
    AfterFirstEvent firstPaint(view->viewport(), QEvent::Paint, [&] { centre = onScreen(window).pixel(132, 107); });
    ASSERT_TRUE(QTest::qWaitFor([&] { return centre.has_value(); }, patienceMs));
    ASSERT_TRUE(view->drawsStill());
    EXPECT_GT(qRed(*centre), 2 * qBlue(*centre)) << "the first picture shows the ground, not the card";
}

// A paint of Qt's while the server draws the frames (an expose the window manager sends, say)
// shows the card too, not the bare ground until the server draws the frame again.
TEST_F(PanelCardViewOpaqueX11, APaintWhileTheServerDrawsTheFramesShowsTheCard)
{
    showBare();
    presentation.setVisible(true);
    scheduler.advance(0.03);
    settle();
    scheduler.advance(PanelPop::frameInterval);
    settle();
    ASSERT_TRUE(view->drawsStill());
    std::optional<QRgb> centre;
    AfterFirstEvent paint(view->viewport(), QEvent::Paint, [&] { centre = onScreen(window).pixel(132, 107); });
    view->viewport()->update();
    ASSERT_TRUE(QTest::qWaitFor([&] { return centre.has_value(); }, patienceMs));
    EXPECT_GT(qRed(*centre), 2 * qBlue(*centre)) << "Qt's paint shows the ground, not the card";
}

// A frame that grows the window's outline shows only inside the old outline until the window
// manager's frame takes the new one, which exposes the grown part: the server draws the frame
// once, whole, at that expose, not inside the old outline first and in the grown ring again.
TEST_F(PanelCardViewOpaqueX11, AFrameThatGrowsTheOutlineIsDrawnOnceAtItsExpose)
{
    // Glass and ground far from black.
    themeStore.setTheme(PanelTheme::sunset);
    showBare();
    presentation.setVisible(true);
    scheduler.advance(0.03);
    settle();
    scheduler.advance(PanelPop::frameInterval);
    ASSERT_TRUE(QTest::qWaitFor([&] { return blackInOutline() == 0; }, patienceMs));
    EventCounter exposes(window.windowHandle(), QEvent::Expose);
    const QRegion before = window.mask();
    markFrame();
    scheduler.advance(PanelPop::frameInterval);
    ASSERT_TRUE(view->drawsStill());
    ASSERT_FALSE(window.mask().subtracted(before).isEmpty()) << "the outline grows";
    EXPECT_TRUE(showsMark()) << "the frame was drawn before its outline showed";
    ASSERT_TRUE(QTest::qWaitFor([&] { return exposes.count > 0; }, patienceMs));
    settle();
    EXPECT_FALSE(showsMark()) << "the frame was not drawn at the expose";
    EXPECT_TRUE(QTest::qWaitFor([&] { return blackInOutline() == 0; }, patienceMs)) << blackInOutline() << " black pixels in the grown outline";
}

// A paint Qt flushes over the server's frame (an expose's, say) needs the frame again; when the
// next frame is drawn first, at once or at the expose of the outline it grew, that one covers it
// and the server draws nothing more for the paint.
TEST_F(PanelCardViewOpaqueX11, AFlushedPaintIsCoveredByOneFrame)
{
    // Glass and ground far from black.
    themeStore.setTheme(PanelTheme::sunset);
    showBare();
    for (const bool hiding : {false, true}) {
        SCOPED_TRACE(hiding ? "shrinking as it hides" : "growing as it pops in");
        presentation.setVisible(true);
        scheduler.advance(0.1);
        if (hiding) {
            scheduler.advance(1);
            presentation.setVisible(false);
            scheduler.advance(0.05);
        }
        settle();
        ASSERT_TRUE(QTest::qWaitFor([&] { return blackInOutline() == 0; }, patienceMs));
        EventCounter exposes(window.windowHandle(), QEvent::Expose);
        const QRegion before = window.mask();
        view->viewport()->repaint();
        scheduler.advance(PanelPop::frameInterval);
        ASSERT_TRUE(view->drawsStill());
        ASSERT_EQ(window.mask().subtracted(before).isEmpty(), hiding);
        if (!hiding) {
            ASSERT_TRUE(QTest::qWaitFor([&] { return exposes.count > 0; }, patienceMs));
        }
        settle();
        markFrame();
        settle();
        EXPECT_TRUE(showsMark()) << "the server drew the frame twice";
        // With no frame after the flush, the server draws the last one again over it.
        view->viewport()->repaint();
        settle();
        const QRgb centre = onScreen(window).pixel(132, 107);
        EXPECT_GT(qRed(centre), 2 * qBlue(centre));
        presentation.setVisible(false);
        scheduler.advance(1);
        settle();
    }
}

namespace {

// A spot of one colour, small beside the card.
class Spot : public QWidget {
public:
    using QWidget::QWidget;
    QColor colour = QColor(220, 40, 40);

protected:
    void paintEvent(QPaintEvent *) override { QPainter(this).fillRect(rect(), colour); }
};

} // namespace

// A small part of the content changes as the card pops in: the still is drawn and sent anew only
// there, and the server's next frames show it, on glass over a shadow and on the opaque ground.
TEST(PanelCardViewMendX11, ASmallChangeDuringThePopInIsDrawnAloneAndShows)
{
    for (const bool compositor : {true, false}) {
        SCOPED_TRACE(compositor ? "composited" : "without a compositing manager");
        platform::CompositorWatch::shared().setPresent(compositor);
        ManualScheduler scheduler;
        Preferences preferences{Preferences::defaultPath()};
        ThemeStore themeStore{preferences};
        PanelPresentation presentation;
        platform::FloatingWindow window{{platform::FloatingWindow::Level::normal, false, true, false}};
        auto *field = new Patch;
        auto *spot = new Spot(field);
        spot->setGeometry(150, 20, 24, 24);
        auto *view = new PanelCardView(themeStore, presentation, scheduler, field, {QSize(200, 150), 18, [] { return false; }, true}, &window);
        auto *fill = new QVBoxLayout(&window);
        fill->setContentsMargins(0, 0, 0, 0);
        fill->addWidget(view);
        window.resize(264, 214);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window, patienceMs));
        presentation.setVisible(true);
        scheduler.advance(0.1);
        for (int turn = 0; turn < 3; ++turn)
            QCoreApplication::processEvents();
        ASSERT_TRUE(view->drawsStill());
        const QPoint at = view->viewport()
                              ->mapTo(&window, view->mapFromScene(view->card()->mapToScene(QPointF(spot->mapTo(view->card()->widget(), spot->rect().center())))));
        const QRgb red = onScreen(window).pixel(at);
        ASSERT_GT(qRed(red), 2 * qBlue(red));

        test::PaintedRegion painted(*field);
        spot->colour = QColor(40, 40, 220);
        spot->update();
        for (int frame = 0; frame < 20; ++frame) {
            scheduler.advance(PanelPop::frameInterval);
            QCoreApplication::processEvents();
        }
        ASSERT_TRUE(view->drawsStill());
        // A frame that grew the outline shows once its expose is handled.
        const auto showsBlue = [&] {
            const QRgb blue = onScreen(window).pixel(at);
            return qBlue(blue) > 2 * qRed(blue);
        };
        EXPECT_TRUE(QTest::qWaitFor(showsBlue, patienceMs));
        EXPECT_TRUE(spot->geometry().adjusted(-12, -12, 12, 12).contains(painted.region.boundingRect()))
            << "drawn " << painted.region.boundingRect().width() << "x" << painted.region.boundingRect().height();
        const QRgb patch = onScreen(window).pixel(view->viewport()->mapTo(&window, view->mapFromScene(view->card()->mapToScene(QPointF(100, 75)))));
        EXPECT_GT(qRed(patch), 2 * qBlue(patch)) << "the rest of the card";
    }
    platform::CompositorWatch::shared().setPresent(true);
}
