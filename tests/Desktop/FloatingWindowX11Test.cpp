#include "Platform/Desktop/CompositorWatch.h"
#include "Platform/Desktop/FloatingWindow.h"
#include "Platform/Desktop/XcbAtom.h"
#include "tests/Support/Patience.h"
#include "tests/Support/XDisplay.h"

#include <QBackingStore>
#include <QPainter>
#include <QEvent>
#include <QGuiApplication>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QPainterPath>
#include <QTest>
#include <QWindow>
#include <gtest/gtest.h>

#include <sys/mman.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <cstring>
#include <vector>

using tavrix::platform::CompositorWatch;
using tavrix::platform::FloatingWindow;
using tavrix::test::patienceMs;
using tavrix::test::XDisplay;

namespace {

xcb_connection_t *connection()
{
    return qApp->nativeInterface<QNativeInterface::QX11Application>()->connection();
}

xcb_atom_t atom(const char *name)
{
    return tavrix::platform::internAtom(connection(), name);
}

std::vector<uint32_t> property(xcb_window_t window, const char *name, xcb_atom_t type)
{
    xcb_get_property_reply_t *reply = xcb_get_property_reply(connection(), xcb_get_property(connection(), 0, window, atom(name), type, 0, 64), nullptr);
    std::vector<uint32_t> values;
    if (reply) {
        const auto *data = static_cast<const uint32_t *>(xcb_get_property_value(reply));
        values.assign(data, data + xcb_get_property_value_length(reply) / 4);
        free(reply);
    }
    return values;
}

xcb_window_t root()
{
    return xcb_setup_roots_iterator(xcb_get_setup(connection())).data->root;
}

int depthOf(xcb_window_t window)
{
    xcb_get_geometry_reply_t *reply = xcb_get_geometry_reply(connection(), xcb_get_geometry(connection(), window), nullptr);
    const int depth = reply ? reply->depth : 0;
    free(reply);
    return depth;
}

bool contains(const std::vector<uint32_t> &values, uint32_t value)
{
    return std::find(values.begin(), values.end(), value) != values.end();
}

// Counts the left-button releases that reach a window, whoever handles them.
class ReleaseCounter : public QObject {
public:
    explicit ReleaseCounter(int &count) : m_count(count) {}

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::MouseButtonRelease)
            ++m_count;
        return false;
    }

private:
    int &m_count;
};

class PaintCounter : public QObject {
public:
    int paints = 0;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        paints += event->type() == QEvent::Paint;
        return false;
    }
};

// A window painted one colour all over.
class FilledWindow : public FloatingWindow {
public:
    FilledWindow() : FloatingWindow({FloatingWindow::Level::normal, false, true, false}) {}

protected:
    void paintEvent(QPaintEvent *) override { QPainter(this).fillRect(rect(), QColor(200, 30, 30)); }
};

// The share of the store's pages held in memory.
double residentShare(QBackingStore &store)
{
    QPaintDevice *device = store.paintDevice();
    if (!device || device->devType() != QInternal::Image)
        return 0;
    const auto *image = static_cast<const QImage *>(device);
    const auto page = uintptr_t(sysconf(_SC_PAGESIZE));
    const auto start = reinterpret_cast<uintptr_t>(image->constBits()) & ~(page - 1);
    const auto end = reinterpret_cast<uintptr_t>(image->constBits()) + uintptr_t(image->sizeInBytes());
    std::vector<unsigned char> pages((end - start + page - 1) / page);
    if (mincore(reinterpret_cast<void *>(start), end - start, pages.data()) != 0)
        return 0;
    return double(std::count_if(pages.begin(), pages.end(), [](unsigned char flags) { return flags & 1; })) / double(pages.size());
}

QRgb serverPixel(QWidget &window, QPoint at)
{
    const auto cookie = xcb_get_image(connection(), XCB_IMAGE_FORMAT_Z_PIXMAP, xcb_window_t(window.winId()), int16_t(at.x()), int16_t(at.y()), 1, 1, ~0u);
    xcb_get_image_reply_t *reply = xcb_get_image_reply(connection(), cookie, nullptr);
    if (!reply)
        return 0;
    QRgb pixel = 0;
    std::memcpy(&pixel, xcb_get_image_data(reply), sizeof pixel);
    free(reply);
    return pixel;
}

void settle()
{
    for (int turn = 0; turn < 3; ++turn) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }
}

} // namespace

TEST(FloatingWindow, AsksTheWindowManagerForEveryWorkspaceAndNoTaskBarEntry)
{
    FloatingWindow window({FloatingWindow::Level::floating, false, true, false});
    window.resize(200, 80);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window, 30000));
    const auto id = xcb_window_t(window.winId());
    const auto state = property(id, "_NET_WM_STATE", XCB_ATOM_ATOM);
    // Managers that do not know "sticky" (openbox) say "every workspace" by the desktop number alone.
    if (contains(property(root(), "_NET_SUPPORTED", XCB_ATOM_ATOM), atom("_NET_WM_STATE_STICKY"))) {
        EXPECT_TRUE(contains(state, atom("_NET_WM_STATE_STICKY")));
    }
    EXPECT_TRUE(contains(state, atom("_NET_WM_STATE_SKIP_TASKBAR")));
    EXPECT_TRUE(contains(state, atom("_NET_WM_STATE_ABOVE")));
    EXPECT_EQ(property(id, "_NET_WM_DESKTOP", XCB_ATOM_CARDINAL), std::vector<uint32_t>{0xFFFFFFFF});

    // Hidden and shown again, the hints come back with it.
    // The window manager answers in its own time: wait for the hints rather than a fixed moment.
    window.hide();
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window, 30000));
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            return contains(property(id, "_NET_WM_STATE", XCB_ATOM_ATOM), atom("_NET_WM_STATE_SKIP_TASKBAR"))
                && property(id, "_NET_WM_DESKTOP", XCB_ATOM_CARDINAL) == std::vector<uint32_t>{0xFFFFFFFF};
        },
        10000));
}

TEST(FloatingWindow, AShortClickOnTheBackgroundLeavesTheWindowWhereItIsAndADragMovesIt)
{
    XDisplay display;
    ASSERT_TRUE(display.waitForWindowManager());
    FloatingWindow window({FloatingWindow::Level::floating, true, false, true});
    window.setGeometry(300, 300, 200, 100);
    // Content drawn through a scene, as the panels' cards are: it leaves an empty spot's
    // press to the window and takes the moves that follow.
    QGraphicsScene scene;
    auto *content = new QGraphicsView(&scene, &window);
    content->setGeometry(0, 0, 200, 100);
    int releases = 0;
    ReleaseCounter counter(releases);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window, patienceMs));
    window.windowHandle()->installEventFilter(&counter);
    const QRect placed = display.geometry(window.winId());
    ASSERT_FALSE(placed.isEmpty());

    // Pressed and released at once, as a quick click is: the window manager must not take the
    // window along when the pointer moves on.
    ASSERT_TRUE(display.clickAt(placed.center()));
    ASSERT_TRUE(QTest::qWaitFor([&] { return releases == 1; }, patienceMs)) << "the click never reached the window";
    display.movePointer(placed.center() + QPoint(150, 90));
    EXPECT_FALSE(QTest::qWaitFor([&] { return display.geometry(window.winId()) != placed; }, 1500))
        << "the window followed the pointer after a click";
    EXPECT_EQ(display.geometry(window.winId()), placed);

    // A drag with the button held still moves the window. The manager takes the pointer in
    // its own time: the pointer goes on moving until the window follows it.
    ASSERT_TRUE(display.clickAt(placed.center()));
    ASSERT_TRUE(QTest::qWaitFor([&] { return releases == 2; }, patienceMs));
    display.press();
    bool followed = false;
    for (int step = 1; step <= 40 && !followed; ++step) {
        display.movePointer(placed.center() + QPoint(4 * step, 2 * step));
        followed = QTest::qWaitFor([&] { return display.geometry(window.winId()).x() > placed.x() + 20; }, 100);
    }
    display.release();
    EXPECT_TRUE(followed) << "a drag of the background did not move the window";
}

TEST(FloatingWindow, AWindowThatDrawsItsOwnShadowAsksCompositorsForNone)
{
    FloatingWindow plain({FloatingWindow::Level::normal, false, true, false});
    FloatingWindow shadowed({FloatingWindow::Level::normal, false, true, false, true});
    for (FloatingWindow *window : {&plain, &shadowed}) {
        window->resize(200, 80);
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window, 30000));
    }
    EXPECT_TRUE(property(xcb_window_t(plain.winId()), "_COMPTON_SHADOW", XCB_ATOM_CARDINAL).empty());
    EXPECT_EQ(property(xcb_window_t(shadowed.winId()), "_COMPTON_SHADOW", XCB_ATOM_CARDINAL), std::vector<uint32_t>{0});
}

// A hidden panel keeps none of its pixels; shown again, it paints itself whole.
TEST(FloatingWindow, AHiddenWindowKeepsNoPixels)
{
    FloatingWindow window({FloatingWindow::Level::normal, false, true, false});
    window.resize(200, 100);
    PaintCounter counter;
    window.installEventFilter(&counter);
    for (int show = 1; show <= 2; ++show) {
        SCOPED_TRACE(show);
        counter.paints = 0;
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window, patienceMs));
        // Shown again, the window may count as exposed before the server's expose has come.
        EXPECT_TRUE(QTest::qWaitFor([&] { return counter.paints > 0; }, patienceMs)) << "the window was not painted";
        ASSERT_NE(window.backingStore(), nullptr);
        EXPECT_EQ(window.backingStore()->size(), QSize(200, 100));
        window.hide();
        settle();
        const QSize kept = window.backingStore()->size();
        EXPECT_LE(kept.width() * kept.height(), 1);
    }
}

// Without a compositing manager only a window drawn opaque through its outline does without an
// alpha channel; one that sets no outline keeps the translucent surface it asked for.
TEST(FloatingWindow, OnlyAWindowCutToItsOutlineDropsItsAlpha)
{
    struct Restore {
        ~Restore() { CompositorWatch::shared().setPresent(true); }
    } restore;
    CompositorWatch::shared().setPresent(false);
    FloatingWindow outlined({FloatingWindow::Level::normal, false, true, false});
    FloatingWindow plain({FloatingWindow::Level::normal, false, true, false});
    QPainterPath outline;
    outline.addRoundedRect(QRectF(10, 10, 180, 60), 12, 12);
    outlined.setOutline(outline, Qt::white);
    for (FloatingWindow *window : {&outlined, &plain}) {
        window->resize(200, 80);
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window, patienceMs));
    }
    EXPECT_EQ(depthOf(xcb_window_t(outlined.winId())), 24);
    EXPECT_EQ(depthOf(xcb_window_t(plain.winId())), 32);
}

// The pixels given back at the hide are ready before the window is on screen again, in memory:
// the expose's paint then only draws. The window is still painted whole.
TEST(FloatingWindow, AWindowShownAgainHasItsPixelsReadyBeforeItIsOnScreen)
{
    FilledWindow window;
    window.resize(600, 400);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window, patienceMs));
    settle();
    window.hide();
    settle();
    ASSERT_LE(window.backingStore()->size().width() * window.backingStore()->size().height(), 1);

    window.show();
    EXPECT_EQ(window.backingStore()->size(), QSize(600, 400));
    EXPECT_EQ(residentShare(*window.backingStore()), 1.0);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window, patienceMs));
    // The expose's paint reaches the server in its own time.
    const std::vector<QPoint> spots{QPoint(0, 0), QPoint(599, 0), QPoint(0, 399), QPoint(599, 399), QPoint(300, 200)};
    static_cast<void>(QTest::qWaitFor(
        [&] { return std::all_of(spots.begin(), spots.end(), [&](QPoint spot) { return qRed(serverPixel(window, spot)) == 200; }); },
        patienceMs));
    for (const QPoint corner : spots)
        EXPECT_EQ(qRed(serverPixel(window, corner)), 200) << corner.x() << "," << corner.y();
}
