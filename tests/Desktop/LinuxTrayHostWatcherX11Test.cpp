#include "Platform/Desktop/LinuxTrayHostWatcher.h"
#include "Platform/Desktop/XcbAtom.h"
#include "tests/Support/FakeStatusNotifierWatcher.h"
#include "tests/Support/PrivateBus.h"
#include "tests/Support/Patience.h"

#include <QSignalSpy>
#include <QTest>

#include <xcb/xcb.h>

#include <optional>

#include <gtest/gtest.h>

using tavrix::platform::LinuxTrayHostWatcher;
using tavrix::test::FakeStatusNotifierWatcher;
using tavrix::test::PrivateBus;

namespace {

using tavrix::test::patienceMs;

QDBusConnection deadBus()
{
    return QDBusConnection::connectToBus(QStringLiteral("unix:path=/nonexistent/bus"), QStringLiteral("no-bus"));
}

// An XEmbed tray on its own connection to the test's display: it takes the tray selection of
// screen 0 and announces itself to every client, as a panel does.
class XEmbedTray {
public:
    XEmbedTray() : m_connection(xcb_connect(nullptr, nullptr))
    {
        m_root = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data->root;
        m_window = xcb_generate_id(m_connection);
        xcb_create_window(m_connection, XCB_COPY_FROM_PARENT, m_window, m_root, 0, 0, 1, 1, 0,
                          XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, 0, nullptr);
        m_selection = atom("_NET_SYSTEM_TRAY_S0");
    }
    ~XEmbedTray() { xcb_disconnect(m_connection); }
    XEmbedTray(const XEmbedTray &) = delete;
    XEmbedTray &operator=(const XEmbedTray &) = delete;

    void announce()
    {
        xcb_set_selection_owner(m_connection, m_window, m_selection, XCB_CURRENT_TIME);
        xcb_client_message_event_t message{};
        message.response_type = XCB_CLIENT_MESSAGE;
        message.format = 32;
        message.window = m_root;
        message.type = atom("MANAGER");
        message.data.data32[0] = XCB_CURRENT_TIME;
        message.data.data32[1] = m_selection;
        message.data.data32[2] = m_window;
        xcb_send_event(m_connection, 0, m_root, XCB_EVENT_MASK_STRUCTURE_NOTIFY, reinterpret_cast<const char *>(&message));
        xcb_flush(m_connection);
    }

private:
    xcb_atom_t atom(const char *name) { return tavrix::platform::internAtom(m_connection, name); }

    xcb_connection_t *m_connection;
    xcb_window_t m_root = 0;
    xcb_window_t m_window = 0;
    xcb_atom_t m_selection = 0;
};

bool settles(const LinuxTrayHostWatcher &watcher)
{
    return QTest::qWaitFor([&] { return watcher.isSettled(); }, patienceMs);
}

} // namespace

TEST(LinuxTrayHostWatcher, AnXEmbedTrayIsSeenAtStartAndEachAnnouncementIsATrayThatCame)
{
    XEmbedTray tray;
    {
        LinuxTrayHostWatcher watcher(deadBus());
        ASSERT_TRUE(settles(watcher));
        EXPECT_FALSE(watcher.isPresent()) << "openbox alone has no tray";
        QSignalSpy appeared(&watcher, &LinuxTrayHostWatcher::appeared);
        tray.announce();
        ASSERT_TRUE(appeared.wait(patienceMs)) << "the tray's announcement was not seen";
        EXPECT_TRUE(watcher.isPresent());
        tray.announce();
        EXPECT_TRUE(appeared.wait(patienceMs)) << "a tray that restarts announces itself again";
    }
    LinuxTrayHostWatcher later(deadBus());
    ASSERT_TRUE(settles(later));
    EXPECT_TRUE(later.isPresent()) << "the owner of the tray selection is a tray already there";
}

TEST(LinuxTrayHostWatcher, AStatusNotifierWatcherCountsWhenItComesAndAgainWhenItComesBack)
{
    PrivateBus bus;
    LinuxTrayHostWatcher watcher(bus.connect());
    ASSERT_TRUE(settles(watcher));
    EXPECT_FALSE(watcher.isPresent());

    QSignalSpy appeared(&watcher, &LinuxTrayHostWatcher::appeared);
    std::optional<FakeStatusNotifierWatcher> host(std::in_place, bus.connect());
    ASSERT_TRUE(QTest::qWaitFor([&] { return appeared.size() == 1; }, patienceMs));
    EXPECT_TRUE(watcher.isPresent());

    host.reset();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !watcher.isPresent(); }, patienceMs));
    host.emplace(bus.connect());
    EXPECT_TRUE(QTest::qWaitFor([&] { return appeared.size() == 2; }, patienceMs));
}

TEST(LinuxTrayHostWatcher, AHostThereAtStartSettlesPresentWithoutAnAppearance)
{
    PrivateBus bus;
    FakeStatusNotifierWatcher host(bus.connect());
    LinuxTrayHostWatcher watcher(bus.connect());
    QSignalSpy appeared(&watcher, &LinuxTrayHostWatcher::appeared);
    ASSERT_TRUE(settles(watcher));
    EXPECT_TRUE(watcher.isPresent());
    EXPECT_TRUE(appeared.isEmpty());
}
