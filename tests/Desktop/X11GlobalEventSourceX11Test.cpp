#include "Platform/Desktop/X11GlobalEventSource.h"
#include "tests/Support/FocusedTestWindow.h"
#include "tests/Support/TestWindow.h"
#include "tests/Support/XDisplay.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>

using tavrix::platform::EventMonitor;
using tavrix::platform::GlobalEventSource;
using tavrix::platform::X11GlobalEventSource;
using tavrix::test::FocusedTestWindow;
using tavrix::test::TestWindow;
using tavrix::test::XDisplay;

namespace {

struct Press {
    QPointF position;
    Qt::MouseButton button;
    bool operator==(const Press &) const = default;
};

void PrintTo(const Press &press, std::ostream *out)
{
    *out << press.position.x() << "," << press.position.y() << " button " << int(press.button);
}

// One of our own windows, counting the presses it receives.
class OwnWindow : public QWidget {
public:
    OwnWindow()
    {
        setGeometry(100, 100, 300, 200);
        show();
        activateWindow();
    }
    QPoint centre() const { return mapToGlobal(rect().center()); }
    // The source decides by where the pointer and the focus are when it reads the press: the
    // test lets it read each press to our window before it moves either.
    bool waitUntilReceived(const int &count)
    {
        const bool received = QTest::qWaitFor([&] { return count > 0; }, 10000);
        QCoreApplication::processEvents();
        return received;
    }
    int mousePresses = 0;
    int keyPresses = 0;

protected:
    void mousePressEvent(QMouseEvent *) override { ++mousePresses; }
    void keyPressEvent(QKeyEvent *) override { ++keyPresses; }
};

// Another X client's window, and a monitor of the presses that reach other clients.
class X11GlobalEventSourceX11 : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(display.waitForWindowManager());
        ASSERT_TRUE(foreign.showAndWaitUntilManaged());
        ASSERT_EQ(source.start(), X11GlobalEventSource::StartResult::started);
        EXPECT_TRUE(source.isAvailable());
    }

    std::unique_ptr<EventMonitor> recordPresses(QList<Press> &presses)
    {
        return source.install({QEvent::MouseButtonPress}, [&presses](const QEvent &event) {
            const auto &mouse = static_cast<const QMouseEvent &>(event);
            presses << Press{mouse.globalPosition(), mouse.button()};
        });
    }

    static bool waitForCount(const QList<Press> &presses, int count)
    {
        return QTest::qWaitFor([&] { return presses.size() >= count; }, 10000);
    }

    XDisplay display;
    TestWindow foreign{display.get(), QRect(700, 300, 400, 300), 4242, "tavrix-foreign"};
    const QPoint inForeign{900, 450};
    X11GlobalEventSource source;
};

} // namespace

TEST_F(X11GlobalEventSourceX11, AClickOnAnotherClientsWindowIsReportedWithItsPositionAndButton)
{
    QList<Press> presses;
    const auto monitor = recordPresses(presses);
    display.clickAt(inForeign, 1);
    // The position is the pointer's when the source reads the press: move on only after that.
    ASSERT_TRUE(waitForCount(presses, 1));
    display.clickAt(inForeign + QPoint(20, 10), 3);
    display.click(4); // a wheel step is no press
    display.click(2);
    ASSERT_TRUE(waitForCount(presses, 3));
    EXPECT_EQ(presses, QList<Press>({{inForeign, Qt::LeftButton},
                                     {inForeign + QPoint(20, 10), Qt::RightButton},
                                     {inForeign + QPoint(20, 10), Qt::MiddleButton}}));
}

TEST_F(X11GlobalEventSourceX11, AClickOnOneOfOurOwnWindowsIsNotReported)
{
    OwnWindow own;
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&own, 30000));
    QList<Press> presses;
    const auto monitor = recordPresses(presses);
    display.clickAt(own.centre());
    ASSERT_TRUE(own.waitUntilReceived(own.mousePresses));
    display.clickAt(inForeign);
    ASSERT_TRUE(waitForCount(presses, 1));
    EXPECT_EQ(presses, QList<Press>({{inForeign, Qt::LeftButton}}));
}

TEST_F(X11GlobalEventSourceX11, ARemovedMonitorHearsNothingMoreEvenWhenItRemovesItselfWhileHandling)
{
    QList<Press> kept;
    const auto keeper = recordPresses(kept);
    int selfRemoving = 0;
    std::unique_ptr<EventMonitor> once;
    once = source.install({QEvent::MouseButtonPress}, [&](const QEvent &) {
        ++selfRemoving;
        once.reset();
    });
    QList<Press> removed;
    recordPresses(removed).reset();
    display.clickAt(inForeign);
    display.clickAt(inForeign);
    ASSERT_TRUE(waitForCount(kept, 2));
    EXPECT_EQ(selfRemoving, 1);
    EXPECT_TRUE(removed.isEmpty());
}

TEST_F(X11GlobalEventSourceX11, KeyPressesAreReportedOnlyWhereTheFocusIsAnotherClientsAndOnlyToKeyMonitors)
{
    OwnWindow own;
    ASSERT_TRUE(QTest::qWaitForWindowActive(&own, 30000));
    QList<QPair<int, quint32>> keys;
    const auto keyMonitor = source.install({QEvent::KeyPress}, [&](const QEvent &event) {
        const auto &key = static_cast<const QKeyEvent &>(event);
        keys << qMakePair(key.key(), key.nativeVirtualKey());
    });
    QList<Press> presses;
    const auto pressMonitor = recordPresses(presses);
    ASSERT_TRUE(XDisplay::postKeys({"down:a", "up:a"}));
    ASSERT_TRUE(own.waitUntilReceived(own.keyPresses));
    FocusedTestWindow other;
    ASSERT_TRUE(XDisplay::postKeys({"down:Escape", "up:Escape", "down:b", "up:b"}));
    ASSERT_TRUE(QTest::qWaitFor([&] { return keys.size() >= 2; }, 10000));
    EXPECT_EQ(keys, (QList<QPair<int, quint32>>{{Qt::Key_Escape, 0xff1b}, {Qt::Key_B, 0x62}}));
    EXPECT_TRUE(presses.isEmpty());
}

TEST_F(X11GlobalEventSourceX11, AKeyCarriesTheModifiersHeldAtItsPressThoughTheyAreUpBeforeItIsRead)
{
    FocusedTestWindow other;
    // Held before the monitor came: the source starts from the keys that are down.
    ASSERT_TRUE(XDisplay::postKeys({"down:Control_L"}));
    QList<QPair<quint32, quint32>> keys; // keysym, X state bits
    const auto monitor = source.install({QEvent::KeyPress}, [&](const QEvent &event) {
        const auto &key = static_cast<const QKeyEvent &>(event);
        keys << qMakePair(key.nativeVirtualKey(), key.nativeModifiers());
    });
    // Each burst is over long before the source reads its first press.
    ASSERT_TRUE(XDisplay::postKeys({"down:c", "up:c", "up:Control_L"}));
    ASSERT_TRUE(XDisplay::postKeys({"down:Control_L", "down:Shift_L", "down:Tab", "up:Tab", "up:Shift_L", "up:Control_L",
                                    "down:s", "up:s", "down:Super_L", "down:s", "up:s", "up:Super_L"}));
    ASSERT_TRUE(QTest::qWaitFor([&] { return keys.size() >= 7; }, 10000)) << keys.size();
    const quint32 shift = 1, control = 4, mod4 = 64;
    EXPECT_EQ(keys, (QList<QPair<quint32, quint32>>{{0x63, control},
                                                    {0xffe3, 0},
                                                    {0xffe1, control},
                                                    {0xff09, control | shift},
                                                    {0x73, 0},
                                                    {0xffeb, 0},
                                                    {0x73, mod4}}));
}

TEST(X11GlobalEventSource, WithoutADisplayMonitorsInstallButNeverFire)
{
    const QByteArray display = qgetenv("DISPLAY");
    const struct {
        QByteArray display;
        X11GlobalEventSource::StartResult result;
    } cases[] = {{"", X11GlobalEventSource::StartResult::noSession},
                 {":9999", X11GlobalEventSource::StartResult::failed}};
    for (const auto &c : cases) {
        X11GlobalEventSource source;
        GlobalEventSource::setRegistered(&source);
        qputenv("DISPLAY", c.display);
        EXPECT_EQ(source.start(), c.result) << c.display.constData();
        qputenv("DISPLAY", display);
        EXPECT_FALSE(source.isAvailable());
        EXPECT_NE(source.install({QEvent::MouseButtonPress}, [](const QEvent &) {}), nullptr);
    }
    EXPECT_EQ(GlobalEventSource::registered(), nullptr) << "a destroyed source unregisters itself";
}
