#include "DAVev/Pin/PinManager.h"
#include "DAVev/Pin/PinnedImageWindow.h"
#include "Platform/Desktop/XcbAtom.h"
#include "tests/Support/FakePasteboard.h"
#include "tests/Support/FakeScreens.h"
#include "tests/Support/QtPrinters.h"
#include "tests/Support/XDisplay.h"
#include "tests/Support/Patience.h"

#include <QGuiApplication>
#include <QTest>
#include <gtest/gtest.h>

#include <xcb/xcb.h>
#include <xcb/xcb_icccm.h>

#include <algorithm>
#include <cmath>

using namespace tavrix;
using tavrix::test::FakePasteboard;
using tavrix::test::FakeScreens;
using tavrix::test::XDisplay;

namespace {

using tavrix::test::patienceMs;

xcb_connection_t *connection()
{
    return qApp->nativeInterface<QNativeInterface::QX11Application>()->connection();
}

std::optional<xcb_size_hints_t> normalHints(const QWidget &window)
{
    xcb_size_hints_t hints{};
    if (!xcb_icccm_get_wm_normal_hints_reply(connection(), xcb_icccm_get_wm_normal_hints(connection(), xcb_window_t(window.winId())),
                                             &hints, nullptr))
        return std::nullopt;
    return hints;
}

bool keepsRatio(const QSize &size, double ratio)
{
    return std::abs(double(size.width()) / size.height() - ratio) < 0.02;
}

} // namespace

TEST(PinnedImageWindow, MapsAboveANormalWindowAndAResizeFromTheCornerKeepsItsRatio)
{
    XDisplay display;
    ASSERT_TRUE(display.waitForWindowManager(patienceMs));
    QWidget normal;
    normal.resize(600, 400);
    normal.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&normal, patienceMs));

    FakeScreens screens;
    const QRect frame(0, 0, 1440, 900);
    screens.all = {{frame, frame}};
    screens.main = screens.all.front();
    FakePasteboard pasteboard;
    PinManager manager({pasteboard, screens, [] { return std::nullopt; }});
    QImage image(4000, 1000, QImage::Format_RGB32);
    image.fill(qRgb(40, 120, 200));
    manager.pin(image);
    PinnedImageWindow &pin = *manager.windows().front();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&pin, patienceMs));
    const auto id = xcb_window_t(pin.winId());
    EXPECT_TRUE(QTest::qWaitFor([&] { return display.size(id) == QSize(864, 216); }, patienceMs)) << display.size(id).width();
    const auto state = XDisplay::values(display.get(), id, "_NET_WM_STATE", XCB_ATOM_ATOM);
    const unsigned long above = platform::internAtom(connection(), "_NET_WM_STATE_ABOVE");
    EXPECT_NE(std::find(state.begin(), state.end(), above), state.end()) << "the pin does not float above the normal window";

    std::optional<xcb_size_hints_t> hints;
    ASSERT_TRUE(QTest::qWaitFor([&] { return (hints = normalHints(pin)) && (hints->flags & XCB_ICCCM_SIZE_HINT_P_ASPECT); }, patienceMs));
    EXPECT_EQ(hints->min_aspect_num, 864);
    EXPECT_EQ(hints->min_aspect_den, 216);
    EXPECT_EQ(hints->max_aspect_num, 864);
    EXPECT_EQ(hints->max_aspect_den, 216);

    const QRect placed = display.geometry(id);
    const QPoint corner = placed.bottomRight() - QPoint(2, 2);
    // The pin asks the window manager to resize only once it has seen the press: the test's
    // own event loop must turn between the steps of the drag.
    display.movePointer(corner);
    QTest::qWait(200);
    display.press();
    QTest::qWait(300);
    for (int step = 1; step <= 10; ++step) {
        display.movePointer(corner + QPoint(20 * step, 4 * step));
        QTest::qWait(30);
    }
    QTest::qWait(200);
    display.release();
    EXPECT_TRUE(QTest::qWaitFor([&] { return display.size(id).width() > 864 + 100; }, patienceMs))
        << "the corner did not resize the pin: " << display.size(id).width() << "x" << display.size(id).height();
    EXPECT_TRUE(QTest::qWaitFor([&] { return keepsRatio(display.size(id), 4.0) && keepsRatio(pin.size(), 4.0); }, patienceMs))
        << display.size(id).width() << "x" << display.size(id).height();
    EXPECT_TRUE(normalHints(pin)->flags & XCB_ICCCM_SIZE_HINT_P_ASPECT) << "a geometry change lost the ratio";
}
