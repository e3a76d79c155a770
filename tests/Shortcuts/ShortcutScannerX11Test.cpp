#include "DAVev/Shortcuts/ShortcutScanner.h"
#include "Platform/Accessibility/AccessibilityBus.h"
#include "tests/Support/AccessibilitySession.h"
#include "tests/Support/AppProcess.h"
#include "tests/Support/MenuShapes.h"
#include "tests/Support/Patience.h"
#include "tests/Support/PrivateBus.h"
#include "tests/Support/QtPrinters.h"
#include "tests/Support/XDisplay.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <chrono>

using namespace tavrix;
using tavrix::test::AccessibilitySession;
using tavrix::test::AppProcess;
using tavrix::test::MenuShapes;
using tavrix::test::PrivateBus;
using tavrix::test::XDisplay;

namespace {

double scannerWallSeconds()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// The desktop's own accessibility bus on the test's private session, with the menu windows
// of both toolkits on it.
class ShortcutScannerX11 : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_display.waitForWindowManager(test::patienceMs));
        ASSERT_TRUE(QFile::setPermissions(m_runtime.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        m_session.emplace(AppProcess::sessionEnvironment(m_runtime.path(), m_bus.address()), m_bus.connect());
        ASSERT_TRUE(m_session->isUp()) << "at-spi-bus-launcher is installed by scripts/bootstrap (at-spi2-core)";
    }
    void TearDown() override
    {
        AppProcess::terminate(m_window);
        m_session.reset();
    }
    ShortcutScan scan(qint64 pid)
    {
        return ShortcutScanner::scan(m_accessibility, pid, QStringLiteral("Menus"), {&scannerWallSeconds, [] { return false; }});
    }

    XDisplay m_display;
    QTemporaryDir m_runtime;
    PrivateBus m_bus;
    std::optional<AccessibilitySession> m_session;
    platform::AccessibilityBus m_accessibility{m_bus.connect()};
    QProcess m_window;
};

} // namespace

TEST_F(ShortcutScannerX11, TheQtAndTheGtkMenuWindowGiveTheSameGroups)
{
    for (const auto toolkit : {AccessibilitySession::Toolkit::qt, AccessibilitySession::Toolkit::gtk}) {
        SCOPED_TRACE(toolkit == AccessibilitySession::Toolkit::qt ? "Qt" : "GTK 3");
        ASSERT_NE(m_session->startMenuWindow(m_window, toolkit), 0u) << "the menu window never came onto the accessibility bus";
        const ShortcutScan result = scan(m_window.processId());
        EXPECT_EQ(result.kind, ShortcutScan::Kind::ready);
        EXPECT_EQ(result.appName, "Menus");
        EXPECT_EQ(MenuShapes::lines(result.groups), MenuShapes::fixtureLines());
        AppProcess::terminate(m_window);
    }
}

TEST_F(ShortcutScannerX11, AWindowWithoutAMenuBarIsEmpty)
{
    ASSERT_NE(m_session->startMenuWindow(m_window, AccessibilitySession::Toolkit::qt, false), 0u);
    EXPECT_EQ(scan(m_window.processId()), ShortcutScan::empty(QStringLiteral("Menus")));
    EXPECT_EQ(scan(m_window.processId() + 100000), ShortcutScan::empty(QStringLiteral("Menus"))) << "accessibility is on: an absent application";
}
