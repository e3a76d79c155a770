#include "DAVev/Markdown/InstantTooltip.h"
#include "DAVev/Markdown/MDPopover.h"
#include "DAVev/Markdown/MarkdownToolbar.h"
#include "Platform/Desktop/CompositorWatch.h"
#include "tests/Markdown/MarkdownEditorFixture.h"
#include "tests/Support/Patience.h"
#include "tests/Support/QtPrinters.h"
#include "tests/Support/SchedulerWait.h"
#include "tests/Support/TestCompositor.h"
#include "tests/Support/XDisplay.h"

#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

using namespace tavrix;
using tavrix::test::patienceMs;

namespace {

// The chrome on a real X display driven by the pointer, with and without a compositing manager.
class MarkdownChromeX11Test : public ::testing::TestWithParam<bool>, public test::MarkdownEditorFixture {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(display.waitForWindowManager(patienceMs));
        if (GetParam()) {
            ASSERT_TRUE(m_compositor.start()) << "xcompmgr did not take the display";
        }
        ASSERT_TRUE(waitFor([] { return platform::CompositorWatch::shared().isPresent() == GetParam(); }));
        display.movePointer({5, 5});
    }

    void TearDown() override
    {
        if (GetParam()) {
            m_compositor.stop();
        }
        waitFor([] { return !platform::CompositorWatch::shared().isPresent(); });
    }

    bool waitFor(const std::function<bool()> &done) { return test::waitRunning(scheduler, done); }

    void showWindow()
    {
        window.move(200, 200);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window, patienceMs));
        ASSERT_TRUE(waitFor([&] { return display.isViewable(window.winId()); }));
    }

    static QPoint centreOf(const QWidget &widget) { return widget.mapToGlobal(widget.rect().center()); }

    test::XDisplay display;

private:
    test::TestCompositor m_compositor;
};

TEST_P(MarkdownChromeX11Test, TheTooltipFollowsThePointerAndLetsClicksThrough)
{
    auto *control = new QPushButton(QStringLiteral("B"));
    control->setFixedSize(26, 24);
    column->addWidget(control);
    column->addStretch();
    auto *tooltip = new InstantTooltip(*control, QStringLiteral("Bold"));
    QSignalSpy clicked(control, &QAbstractButton::clicked);
    showWindow();

    display.movePointer(centreOf(*control));
    // Qt maps a tooltip window under another id than its winId(), so Qt's own state is read.
    ASSERT_TRUE(waitFor([&] { return tooltip->label() && tooltip->label()->isVisible(); }));
    QWidget *label = tooltip->label();
    EXPECT_EQ(label->y(), control->mapToGlobal(QPoint(0, control->height())).y() + InstantTooltip::gap);
    // Without a compositor the rounded corners are cut by the window's shape.
    EXPECT_EQ(label->mask().isEmpty(), GetParam());

    ASSERT_TRUE(display.click());
    ASSERT_TRUE(waitFor([&] { return clicked.count() == 1; }));
    EXPECT_NE(tooltip->label(), nullptr) << "stays while the pointer stays";

    display.movePointer(centreOf(*control) + QPoint(0, 200));
    EXPECT_TRUE(waitFor([&] { return tooltip->label() == nullptr; }));
}

TEST_P(MarkdownChromeX11Test, APopoverClosesOnAClickOutsideAndOnEscape)
{
    auto *toolbar = new MarkdownToolbar(bridge, scroll, scheduler, [] {});
    column->addWidget(toolbar);
    column->addWidget(edit, 1);
    put(QStringLiteral("«»"));
    showWindow();

    QWidget *tableButton = toolbar->items().at(15);
    ASSERT_TRUE(display.clickAt(centreOf(*tableButton)));
    ASSERT_TRUE(waitFor([&] { return toolbar->tablePopover() && display.isViewable(toolbar->tablePopover()->winId()); }));
    QPointer<MDPopover> popover = toolbar->tablePopover();
    QSignalSpy dismissed(popover.data(), &PanelPopover::dismissed);

    ASSERT_TRUE(display.clickAt(centreOf(*edit) + QPoint(0, 60)));
    ASSERT_TRUE(waitFor([&] { return !popover || !popover->isVisible(); }));
    EXPECT_EQ(dismissed.count(), 1);
    EXPECT_EQ(buffer->text(), QString()) << "closing inserts nothing";

    ASSERT_TRUE(display.clickAt(centreOf(*tableButton)));
    ASSERT_TRUE(waitFor([&] { return toolbar->tablePopover() && toolbar->tablePopover()->isVisible(); }));
    popover = toolbar->tablePopover();
    ASSERT_TRUE(test::XDisplay::postKeys({"down:Escape", "up:Escape"}));
    EXPECT_TRUE(waitFor([&] { return !popover || !popover->isVisible(); }));
}

// Ctrl+U is also a text edit's "delete the line" in some key schemes; here it underlines.
TEST_P(MarkdownChromeX11Test, RealCtrlUAndCtrlBFormatWithTheFocusInTheText)
{
    auto *toolbar = new MarkdownToolbar(bridge, scroll, scheduler, [] {});
    column->addWidget(toolbar);
    column->addWidget(edit, 1);
    put(QStringLiteral("«word»"));
    showWindow();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window, patienceMs));
    edit->setFocus();
    ASSERT_TRUE(test::XDisplay::postKeys({"down:Control_L", "down:u", "up:u", "up:Control_L"}));
    EXPECT_TRUE(waitFor([&] { return marked() == QStringLiteral("++«word»++"); })) << marked().toStdString();
    ASSERT_TRUE(test::XDisplay::postKeys({"down:Control_L", "down:b", "up:b", "up:Control_L"}));
    EXPECT_TRUE(waitFor([&] { return marked() == QStringLiteral("++**«word»**++"); })) << marked().toStdString();
    EXPECT_TRUE(edit->hasFocus());
}

INSTANTIATE_TEST_SUITE_P(Compositing, MarkdownChromeX11Test, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool> &info) { return info.param ? "WithCompositor" : "WithoutCompositor"; });

} // namespace
