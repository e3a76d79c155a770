#include "Platform/Desktop/CompositorWatch.h"
#include "Platform/Desktop/XcbAtom.h"
#include "tests/Support/Patience.h"

#include <QTest>

#include <xcb/xcb.h>

#include <gtest/gtest.h>

using tavrix::platform::CompositorWatch;

namespace {

using tavrix::test::patienceMs;

// A compositing manager as the watch sees one: a client of its own holding the screen's
// compositing selection until it disconnects.
class CompositorStandIn {
public:
    CompositorStandIn() : m_connection(xcb_connect(nullptr, nullptr))
    {
        const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data->root;
        const xcb_window_t window = xcb_generate_id(m_connection);
        xcb_create_window(m_connection, XCB_COPY_FROM_PARENT, window, root, 0, 0, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY,
                          XCB_COPY_FROM_PARENT, 0, nullptr);
        xcb_set_selection_owner(m_connection, window, tavrix::platform::internAtom(m_connection, "_NET_WM_CM_S0"), XCB_CURRENT_TIME);
        xcb_flush(m_connection);
    }
    ~CompositorStandIn() { quit(); }
    CompositorStandIn(const CompositorStandIn &) = delete;
    CompositorStandIn &operator=(const CompositorStandIn &) = delete;

    void quit()
    {
        if (m_connection)
            xcb_disconnect(m_connection);
        m_connection = nullptr;
    }

private:
    xcb_connection_t *m_connection;
};

} // namespace

TEST(CompositorWatchX11, FollowsACompositingManagerComingAndGoing)
{
    CompositorWatch &watch = CompositorWatch::shared();
    ASSERT_FALSE(watch.isPresent()) << "the test display runs no compositing manager";
    QList<bool> changes;
    const auto connection = QObject::connect(&watch, &CompositorWatch::presentChanged, [&](bool present) { changes << present; });

    CompositorStandIn compositor;
    EXPECT_TRUE(QTest::qWaitFor([&] { return watch.isPresent(); }, patienceMs)) << "a manager taking the selection went unseen";
    compositor.quit();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !watch.isPresent(); }, patienceMs)) << "a manager that quit went unseen";
    EXPECT_EQ(changes, (QList<bool>{true, false}));
    QObject::disconnect(connection);
}
