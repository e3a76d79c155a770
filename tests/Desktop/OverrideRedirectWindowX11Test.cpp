#include "Platform/Desktop/OverrideRedirectWindow.h"
#include "Platform/Desktop/XcbReply.h"
#include "tests/Support/PaintedWindow.h"
#include "tests/Support/Patience.h"
#include "tests/Support/TestCompositor.h"
#include "tests/Support/XDisplay.h"

#include <QGuiApplication>
#include <QPalette>
#include <QScreen>
#include <QTest>

#include <xcb/xcb.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>
#include <utility>
#include <vector>

using tavrix::platform::OverrideRedirectWindow;
using tavrix::test::PaintedWindow;
using tavrix::test::patienceMs;

namespace {

const QColor dotColour(20, 40, 230);

// What the server tells a compositing manager about the root's children, read on a
// connection of its own: each window's ConfigureNotify and MapNotify, in order.
class RootStructureEvents {
public:
    RootStructureEvents() : m_connection(xcb_connect(nullptr, nullptr))
    {
        m_root = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data->root;
        const std::uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
        xcb_change_window_attributes(m_connection, m_root, XCB_CW_EVENT_MASK, &mask);
        roundTrip();
    }
    ~RootStructureEvents() { xcb_disconnect(m_connection); }
    RootStructureEvents(const RootStructureEvents &) = delete;
    RootStructureEvents &operator=(const RootStructureEvents &) = delete;

    // "configure" and "map" for `window`, as far as the server has handled requests.
    QStringList of(xcb_window_t window)
    {
        roundTrip();
        while (xcb_generic_event_t *event = xcb_poll_for_event(m_connection)) {
            const std::uint8_t type = event->response_type & 0x7f;
            if (type == XCB_CONFIGURE_NOTIFY)
                m_seen.emplace_back(reinterpret_cast<xcb_configure_notify_event_t *>(event)->window, QStringLiteral("configure"));
            else if (type == XCB_MAP_NOTIFY)
                m_seen.emplace_back(reinterpret_cast<xcb_map_notify_event_t *>(event)->window, QStringLiteral("map"));
            std::free(event);
        }
        QStringList kinds;
        for (const auto &[about, kind] : m_seen)
            if (about == window)
                kinds << kind;
        return kinds;
    }

    // The root's children from the bottom of the stack up.
    std::vector<xcb_window_t> stack() const
    {
        const auto tree = tavrix::platform::adoptReply(xcb_query_tree_reply(m_connection, xcb_query_tree(m_connection, m_root), nullptr));
        if (!tree)
            return {};
        const xcb_window_t *children = xcb_query_tree_children(tree.get());
        return {children, children + xcb_query_tree_children_length(tree.get())};
    }

private:
    void roundTrip() { std::free(xcb_get_input_focus_reply(m_connection, xcb_get_input_focus(m_connection), nullptr)); }

    xcb_connection_t *m_connection;
    xcb_window_t m_root = 0;
    std::vector<std::pair<xcb_window_t, QString>> m_seen;
};

// A click-through window of ours that draws one opaque square at `dot` (its own coordinates)
// and nothing else.
std::unique_ptr<OverrideRedirectWindow> windowWithDot(int level, const QRect &geometry, const QRect &dot)
{
    std::unique_ptr<OverrideRedirectWindow> window(OverrideRedirectWindow::clickThrough(level, geometry));
    auto *square = new QWidget(window.get());
    square->setGeometry(dot);
    square->setAutoFillBackground(true);
    QPalette palette = square->palette();
    palette.setColor(QPalette::Window, dotColour);
    square->setPalette(palette);
    return window;
}

QRgb rootPixel(const tavrix::test::XDisplay &display, const QPoint &at)
{
    return PaintedWindow::rootPixels(display.get(), QRect(at, QSize(1, 1))).pixel(0, 0) | 0xff000000;
}

std::string colourName(QRgb colour)
{
    return QColor(colour).name().toStdString();
}

} // namespace

// xcompmgr -c takes a window it first hears of through a restack, before its first map, for
// opaque and keeps a shadow of its whole rectangle under it: a full-screen sheet for a
// full-screen translucent one. Shown over the outline and the bar, the click effects' window
// did so.
TEST(OverrideRedirectWindowX11, ANewWindowIsRestackedOnlyOnceMappedSoAShadowingCompositorCastsNoSheetUnderIt)
{
    tavrix::test::XDisplay display;
    ASSERT_TRUE(display.waitForWindowManager(patienceMs));
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    QImage green(screen.size(), QImage::Format_RGB32);
    green.fill(qRgb(40, 160, 90));
    const PaintedWindow backdrop(screen.topLeft(), green);
    tavrix::test::TestCompositor compositor;
    ASSERT_TRUE(compositor.start(tavrix::test::TestCompositor::Shadows::client)) << "xcompmgr -c did not take the display";
    RootStructureEvents events;
    const auto shows = [&](const QPoint &at, QRgb colour) {
        return QTest::qWaitFor([&] { return rootPixel(display, at) == colour; }, patienceMs);
    };
    ASSERT_TRUE(shows(screen.center(), green.pixel(0, 0)));

    const QRect outlineDot(100, 100, 20, 20);
    const auto outline = windowWithDot(OverrideRedirectWindow::overlayLevel, screen, outlineDot);
    outline->show();
    const QRect barArea(600, 800, 200, 40);
    const auto bar = windowWithDot(OverrideRedirectWindow::barLevel, barArea, QRect(QPoint(0, 0), barArea.size()));
    bar->show();
    ASSERT_TRUE(shows(outlineDot.topLeft(), dotColour.rgb()));
    ASSERT_TRUE(shows(barArea.center(), dotColour.rgb()));

    const QRect sheetDot(300, 100, 20, 20);
    const auto sheet = windowWithDot(OverrideRedirectWindow::overlayLevel, screen, sheetDot);
    sheet->show();
    ASSERT_TRUE(shows(sheetDot.topLeft(), dotColour.rgb()));

    const QStringList told = events.of(xcb_window_t(sheet->winId()));
    ASSERT_FALSE(told.isEmpty());
    EXPECT_EQ(told.first().toStdString(), "map") << "restacked before it was mapped: " << told.join(u',').toStdString();
    const std::vector<xcb_window_t> stack = events.stack();
    const auto place = [&](const OverrideRedirectWindow &window) {
        return std::find(stack.begin(), stack.end(), xcb_window_t(window.winId())) - stack.begin();
    };
    EXPECT_LT(place(*outline), place(*sheet)) << "the newest of a level goes on top of it";
    EXPECT_LT(place(*sheet), place(*bar)) << "the bar's higher level keeps it on top";
    for (const QPoint at : {screen.center(), QPoint(200, 600), QPoint(1200, 200), QPoint(40, 40)})
        EXPECT_EQ(colourName(rootPixel(display, at)), colourName(green.pixel(0, 0))) << "darkened at " << at.x() << "," << at.y();
}

// A bar raised again, or a window mapped later, goes on top of its own level only: a notice
// stays over it, and an overlay that stepped aside under another application's window stays
// down.
TEST(OverrideRedirectWindowX11, ARaiseKeepsEveryHigherLevelOnTopAndLeavesAWindowThatSteppedAsideDown)
{
    tavrix::test::XDisplay display;
    ASSERT_TRUE(display.waitForWindowManager(patienceMs));
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    RootStructureEvents events;
    // Requests go out on Qt's connection; a round trip there has the server handle them all.
    auto *qtConnection = qApp->nativeInterface<QNativeInterface::QX11Application>()->connection();
    const auto place = [&](xcb_window_t window) {
        std::free(xcb_get_input_focus_reply(qtConnection, xcb_get_input_focus(qtConnection), nullptr));
        const std::vector<xcb_window_t> stack = events.stack();
        return std::find(stack.begin(), stack.end(), window) - stack.begin();
    };
    const QRect low(600, 700, 200, 40);
    const auto overlay = windowWithDot(OverrideRedirectWindow::overlayLevel, screen, QRect(100, 100, 20, 20));
    overlay->show();
    const auto notice = windowWithDot(OverrideRedirectWindow::noticeLevel, low, QRect(QPoint(0, 0), low.size()));
    notice->show();
    const auto bar = windowWithDot(OverrideRedirectWindow::barLevel, low, QRect(QPoint(0, 0), low.size()));
    bar->show();
    const auto id = [](const OverrideRedirectWindow &window) { return xcb_window_t(window.winId()); };
    EXPECT_LT(place(id(*overlay)), place(id(*bar)));
    EXPECT_LT(place(id(*bar)), place(id(*notice))) << "a bar mapped after the notice went over it";

    bar->raiseInLevel();
    EXPECT_LT(place(id(*bar)), place(id(*notice))) << "a bar raised again went over the notice";
    EXPECT_LT(place(id(*overlay)), place(id(*bar)));

    QImage grey(QSize(300, 200), QImage::Format_RGB32);
    grey.fill(qRgb(128, 128, 128));
    const PaintedWindow other(QPoint(100, 100), grey);
    overlay->lower();
    ASSERT_LT(place(id(*overlay)), place(xcb_window_t(other.id())));
    const auto later = windowWithDot(OverrideRedirectWindow::noticeLevel, low, QRect(QPoint(0, 0), low.size()));
    later->show();
    EXPECT_LT(place(id(*overlay)), place(xcb_window_t(other.id()))) << "a mapping brought the overlay that stepped aside back up";
    EXPECT_LT(place(id(*notice)), place(id(*later)));
}
