#include "DAVev/Calendar/CalendarInfoColumn.h"
#include "DAVev/Calendar/CalendarPanelController.h"
#include "DAVev/Calendar/CalendarPanelView.h"
#include "DAVev/Panel/ThemeStore.h"
#include "tests/Calendar/CalendarPanelFixture.h"
#include "tests/Support/FakeScreens.h"
#include "tests/Support/QtPrinters.h"
#include "tests/Support/Snapshot.h"

#include <QLineEdit>
#include <QTest>

using namespace tavrix;
using tavrix::test::FakeScreens;
using tavrix::test::localDay;
using tavrix::test::Snapshot;

namespace {

class CalendarPanelControllerTest : public test::CalendarPanelFixture {
protected:
    void SetUp() override
    {
        startOn(2025, 3, 15);
        panel = std::make_unique<CalendarPanelController>(
            settings, weather, theme,
            CalendarPanelController::Services{*scheduler, screens,
                                              [this] { return std::function<void()>([this] { ++focusReturns; }); },
                                              *positions, localization, reduceMotion()});
    }
    void TearDown() override
    {
        panel.reset();
        test::CalendarPanelFixture::TearDown();
    }
    void pressEscape() { QTest::keyClick(panel->window()->windowHandle(), Qt::Key_Escape); }

    ThemeStore theme{preferences};
    FakeScreens screens{QRect(0, 0, 1440, 900)};
    int focusReturns = 0;
    std::unique_ptr<CalendarPanelController> panel;
};

} // namespace

TEST_F(CalendarPanelControllerTest, EveryShowLandsOnTodayOnAScaledCard)
{
    panel->show();
    scheduler->advance(1);
    ASSERT_TRUE(panel->isVisible());
    EXPECT_EQ(panel->window()->size(), QSize(804, 550));
    EXPECT_TRUE(panel->interaction().isActive());
    Snapshot::of(*panel->window(), QStringLiteral("calendar-panel-window"));

    panel->model().step(4);
    panel->model().select(localDay(2025, 7, 9));
    scheduler->advance(3600);
    panel->show(); // again while visible
    EXPECT_TRUE(panel->isVisible());
    EXPECT_EQ(panel->model().month(), 3);
    EXPECT_EQ(panel->model().selected(), localDay(2025, 3, 15));
    EXPECT_EQ(panel->view()->column().clock(), QStringLiteral("11:00:01"));
}

TEST_F(CalendarPanelControllerTest, AQuickShowAfterHideKeepsThePanelAndTheFocus)
{
    panel->show();
    scheduler->advance(1);
    panel->hide(true);
    scheduler->advance(0.1);
    panel->show();
    scheduler->advance(1);
    EXPECT_TRUE(panel->isVisible());
    EXPECT_EQ(focusReturns, 0);
    EXPECT_TRUE(panel->view()->column().isLive());
}

TEST_F(CalendarPanelControllerTest, EscapeHidesWithFocusReturnOnlyWhileShown)
{
    panel->show();
    scheduler->advance(1);
    pressEscape();
    scheduler->advance(1);
    EXPECT_FALSE(panel->isVisible());
    EXPECT_EQ(focusReturns, 1);
    EXPECT_FALSE(panel->interaction().isActive());

    // Hidden, the panel has no key monitor: Escape reaches whoever has the focus.
    QLineEdit field;
    field.show();
    int escapes = 0;
    struct Watch : QObject {
        int &count;
        explicit Watch(int &c) : count(c) {}
        bool eventFilter(QObject *, QEvent *event) override
        {
            count += event->type() == QEvent::KeyPress;
            return false;
        }
    } watch(escapes);
    field.installEventFilter(&watch);
    QTest::keyClick(&field, Qt::Key_Escape);
    EXPECT_EQ(escapes, 1);
    EXPECT_EQ(focusReturns, 1);
}

TEST_F(CalendarPanelControllerTest, NothingOfTheCalendarRunsWhileHidden)
{
    panel->show();
    scheduler->advance(1);
    CalendarPanelView &view = *panel->view();
    QTest::mouseClick(&view.titleButton(), Qt::LeftButton);
    ASSERT_TRUE(view.showsDatePicker());
    EXPECT_GT(scheduler->pendingCount(), 0u);

    pressEscape();
    EXPECT_FALSE(view.showsDatePicker()) << "Escape closes the panel, the navigator with it";
    scheduler->advance(1);
    EXPECT_FALSE(panel->isVisible());
    EXPECT_FALSE(view.column().isLive());
    EXPECT_EQ(scheduler->pendingCount(), 0u);
    const QString stopped = view.column().clock();
    scheduler->advance(30);
    EXPECT_EQ(view.column().clock(), stopped);
}
