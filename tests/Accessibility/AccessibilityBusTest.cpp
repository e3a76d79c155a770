#include "DAVev/Shortcuts/ShortcutScanner.h"
#include "Platform/Accessibility/AccessibilityBus.h"
#include "tests/Support/FakeAccessibleTree.h"
#include "tests/Support/FakeAtspiBus.h"
#include "tests/Support/MenuShapes.h"
#include "tests/Support/OffTheMainThread.h"
#include "tests/Support/PrivateBus.h"
#include "tests/Support/QtPrinters.h"

#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusMessage>
#include <QTest>
#include <QVariantMap>

#include <gtest/gtest.h>

#include <chrono>

using namespace tavrix;
using tavrix::platform::AccessibilityBus;
using tavrix::platform::AccessibilityStatus;
using tavrix::test::FakeAccessibleTree;
using tavrix::test::FakeAtspiBus;
using tavrix::test::MenuShapes;
using tavrix::test::offTheMainThread;
using tavrix::test::PrivateBus;

namespace {

double wallSeconds()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

class AccessibilityBusTest : public ::testing::Test {
protected:
    // The fake's launcher, registry and one application on the one private bus.
    void serve()
    {
        m_fake.emplace(tree, m_bus.connect(), m_bus.connect(), std::vector<QDBusConnection>{m_bus.connect()}, m_bus.address());
    }
    ShortcutScan scanOverTheBus()
    {
        return offTheMainThread([this] {
            return ShortcutScanner::scan(client, QCoreApplication::applicationPid(), QStringLiteral("Menus"), {&wallSeconds, [] { return false; }});
        });
    }
    // The match rules the daemon holds for a connection.
    uint matchRules(const QString &name)
    {
        QDBusMessage call = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
                                                           QStringLiteral("org.freedesktop.DBus.Debug.Stats"),
                                                           QStringLiteral("GetConnectionStats"));
        call << name;
        const QDBusMessage reply = m_observer.call(call);
        EXPECT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorMessage().toStdString();
        return reply.arguments().isEmpty() ? 0 : qdbus_cast<QVariantMap>(reply.arguments().front()).value(QStringLiteral("MatchRules")).toUInt();
    }

    PrivateBus m_bus;
    QDBusConnection m_observer = m_bus.connect();
    FakeAccessibleTree tree;
    std::optional<FakeAtspiBus> m_fake;
    AccessibilityBus client{m_bus.connect()};
};

} // namespace

TEST_F(AccessibilityBusTest, TheMenusOfAQtAndAGtkApplicationReadOverTheBusAsInMemory)
{
    for (const MenuShapes::Shape shape : {MenuShapes::Shape::qt, MenuShapes::Shape::gtk}) {
        FakeAccessibleTree fresh;
        tree = std::move(fresh);
        const int application =
            tree.addApplication(QCoreApplication::applicationPid(), shape == MenuShapes::Shape::qt ? QStringLiteral("Qt") : QStringLiteral("GTK"));
        MenuShapes::addWindow(tree, application, MenuShapes::fixtureMenus(), shape);
        m_fake.reset();
        serve();
        const ShortcutScan scan = scanOverTheBus();
        EXPECT_EQ(scan.kind, ShortcutScan::Kind::ready) << int(shape);
        EXPECT_EQ(scan.appName, "Menus");
        EXPECT_EQ(MenuShapes::lines(scan.groups), MenuShapes::fixtureLines()) << int(shape);
    }
}

TEST_F(AccessibilityBusTest, TheConnectionIsKeptAndSubscribesToNothing)
{
    const int application = tree.addApplication(QCoreApplication::applicationPid(), QStringLiteral("Qt"));
    MenuShapes::addWindow(tree, application, MenuShapes::fixtureMenus(), MenuShapes::Shape::qt);
    serve();
    const std::optional<QDBusConnection> first = offTheMainThread([this] { return client.connection(1000); });
    ASSERT_TRUE(first);
    const uint made = matchRules(first->baseService());
    ASSERT_EQ(scanOverTheBus().kind, ShortcutScan::Kind::ready);
    ASSERT_EQ(scanOverTheBus().kind, ShortcutScan::Kind::ready);
    const std::optional<QDBusConnection> later = offTheMainThread([this] { return client.connection(1000); });
    ASSERT_TRUE(later);
    EXPECT_EQ(later->baseService(), first->baseService()) << "one connection for the object's life";
    EXPECT_EQ(matchRules(first->baseService()), made) << "the scans added match rules";
}

TEST_F(AccessibilityBusTest, TheStatusIsReadAndAccessibilityTurnedOnThroughTheLauncher)
{
    tree.busStatus = AccessibilityStatus{false, false};
    serve();
    EXPECT_EQ(offTheMainThread([this] { return client.status(1000); }), (AccessibilityStatus{false, false}));
    EXPECT_TRUE(offTheMainThread([this] { return client.setEnabled(true, 1000); }));
    EXPECT_EQ(tree.enableRequests, QList<bool>{true});
    EXPECT_EQ(offTheMainThread([this] { return client.status(1000); }), (AccessibilityStatus{true, false}));
    // Off, and the application is not on the bus: the scan asks for accessibility.
    tree.busStatus = AccessibilityStatus{false, false};
    EXPECT_EQ(scanOverTheBus(), ShortcutScan::needsPermission(false));
}

TEST_F(AccessibilityBusTest, WithoutTheLauncherThereIsNoAccessibilityBus)
{
    tree.busStatus = std::nullopt;
    serve();
    EXPECT_FALSE(offTheMainThread([this] { return client.connection(1000); }));
    EXPECT_FALSE(offTheMainThread([this] { return client.status(1000); }));
    EXPECT_EQ(scanOverTheBus(), ShortcutScan::needsPermission(true));
}

TEST_F(AccessibilityBusTest, ASilentWindowRunsIntoItsTimeOutAndReadsAsAbsent)
{
    const int application = tree.addApplication(QCoreApplication::applicationPid(), QStringLiteral("Qt"));
    tree.node(tree.addWithRole(application, 23)).silent = true;
    serve();
    const ShortcutScan scan = scanOverTheBus();
    EXPECT_EQ(scan, ShortcutScan::empty(QStringLiteral("Menus"), true));
}
