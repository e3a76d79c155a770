#include "DAVev/Calendar/CalendarTexts.h"
#include "DAVev/Calendar/DateNavigatorPopover.h"
#include "DAVev/Calendar/NavChip.h"
#include "DAVev/Panel/PanelPop.h"
#include "tests/Support/ManualScheduler.h"
#include "tests/Support/QtPrinters.h"
#include "tests/Support/Snapshot.h"

#include <QAbstractButton>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

using namespace tavrix;
using tavrix::test::ManualScheduler;
using tavrix::test::Snapshot;
using Mode = DateNavigatorPopover::Mode;

namespace {

struct Pick {
    int year, month;
    bool operator==(const Pick &) const = default;
};

class DateNavigatorTest : public ::testing::Test {
protected:
    DateNavigatorPopover &open(int year, int month, bool chinese = false, QDate today = {2025, 3, 15})
    {
        popover = std::make_unique<DateNavigatorPopover>(
            DateNavigatorPopover::Setup{year, month, chinese, today, CalendarTexts::shortMonths(QStringLiteral("en_US.UTF-8")),
                                        [this] { return motionReduced; }},
            DateNavigatorPopover::Callbacks{[this](int y, int m) { picks.push_back({y, m}); }, [this] { ++todays; }}, scheduler);
        popover->setAttribute(Qt::WA_DeleteOnClose, false);
        popover->show();
        return *popover;
    }
    void click(QAbstractButton &button)
    {
        QTest::mouseClick(&button, Qt::LeftButton, {}, button.rect().center());
        scheduler.advance(1);
    }
    // "title", "back", "forward" or a chip's index.
    void run(const std::vector<std::string> &steps)
    {
        for (const std::string &step : steps) {
            if (step == "title")
                click(popover->titleButton());
            else if (step == "back")
                click(popover->backButton());
            else if (step == "forward")
                click(popover->forwardButton());
            else
                click(popover->chip(std::stoi(step)));
        }
    }
    std::vector<int> chipsWhere(bool (NavChip::*flag)() const) const
    {
        std::vector<int> indices;
        for (int i = 0; i < 12; ++i)
            if ((popover->chip(i).*flag)())
                indices.push_back(i);
        return indices;
    }

    ManualScheduler scheduler{1'741'000'000};
    bool motionReduced = false;
    std::unique_ptr<DateNavigatorPopover> popover;
    std::vector<Pick> picks;
    int todays = 0;
};

} // namespace

TEST_F(DateNavigatorTest, PagesTitlesAndChipsFollowTheClicks)
{
    struct Case {
        const char *what;
        int year, month;
        bool chinese;
        std::vector<std::string> steps;
        QString title;
        Mode mode;
        std::vector<int> selected, ringed, dimmed;
        std::vector<Pick> picks;
    } const cases[] = {
        {"opening on the current month", 2025, 3, false, {}, "2025", Mode::month, {2}, {}, {}, {}},
        {"opening elsewhere rings the current month", 2025, 5, true, {}, "2025 年", Mode::month, {4}, {2}, {}, {}},
        {"year page around the year on show", 2025, 3, false, {"title"}, "2016–2027", Mode::year, {9}, {}, {}, {}},
        {"paging years", 2025, 3, false, {"title", "forward"}, "2028–2039", Mode::year, {}, {}, {}, {}},
        {"picking a year", 2025, 3, false, {"title", "forward", "3"}, "2031", Mode::month, {}, {}, {}, {}},
        {"back to the month page keeps the year", 2025, 3, false, {"back", "title", "title"}, "2024", Mode::month, {}, {}, {}, {}},
        {"a month pick", 2025, 3, false, {"back", "10"}, "2024", Mode::month, {}, {}, {}, {{2024, 11}}},
        {"2100 is the last year", 2100, 6, false, {"forward"}, "2100", Mode::month, {5}, {}, {}, {}},
        {"the page of 2100", 2100, 6, false, {"title"}, "2100–2100", Mode::year, {0}, {}, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}, {}},
        {"forward from 2100", 2100, 6, false, {"title", "forward"}, "2089–2100", Mode::year, {11}, {}, {}, {}},
        {"back from 2100", 2100, 6, false, {"title", "back"}, "2088–2099", Mode::year, {}, {}, {}, {}},
        {"a dimmed year does nothing", 2100, 6, false, {"title", "5"}, "2100–2100", Mode::year, {0}, {}, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}, {}},
        {"1900 is the first year", 1900, 1, false, {"back"}, "1900", Mode::month, {0}, {}, {}, {}},
        {"the page of 1900", 1900, 1, false, {"title", "0"}, "1896–1907", Mode::year, {4}, {}, {0, 1, 2, 3}, {}},
        {"back from 1896", 1900, 1, false, {"title", "back"}, "1900–1911", Mode::year, {0}, {}, {}, {}},
        {"a year the panel's arrows reached", 1899, 12, false, {"11"}, "1899", Mode::month, {11}, {}, {}, {{1899, 12}}},
        {"the first chevron step comes back", 1899, 12, false, {"back"}, "1900", Mode::month, {}, {}, {}, {}},
        {"forward from 2101", 2101, 1, false, {"forward"}, "2100", Mode::month, {}, {}, {}, {}},
    };
    for (const Case &c : cases) {
        picks.clear();
        open(c.year, c.month, c.chinese);
        run(c.steps);
        EXPECT_EQ(popover->title(), c.title) << c.what;
        EXPECT_EQ(popover->mode(), c.mode) << c.what;
        EXPECT_EQ(chipsWhere(&NavChip::isSelectedChip), c.selected) << c.what;
        EXPECT_EQ(chipsWhere(&NavChip::hasTodayRing), c.ringed) << c.what;
        EXPECT_EQ(chipsWhere(&NavChip::isDimmed), c.dimmed) << c.what;
        EXPECT_EQ(picks, c.picks) << c.what;
    }
}

TEST_F(DateNavigatorTest, MonthNamesComeFromTheSystemLocaleOrTheChineseNumbers)
{
    open(2025, 3, true);
    EXPECT_EQ(popover->chip(2).text(), QStringLiteral("3月"));
    open(2025, 3, false);
    EXPECT_EQ(popover->chip(2).text(), QStringLiteral("Mar"));
    EXPECT_EQ(CalendarTexts::shortMonths(QStringLiteral("de_DE.UTF-8")).at(2), QStringLiteral("März"));
    EXPECT_EQ(CalendarTexts::shortMonths(QStringLiteral("fr_FR.UTF-8@euro")).at(0), QStringLiteral("janv."));
    EXPECT_EQ(CalendarTexts::shortMonths(QStringLiteral("C")).at(11), QStringLiteral("Dec"));
    Snapshot::of(*popover, QStringLiteral("calendar-navigator-months"));
}

TEST_F(DateNavigatorTest, TodayReportsAndDimmedYearsNeitherLightNorShowTheHand)
{
    open(1900, 1);
    click(popover->todayButton());
    EXPECT_EQ(todays, 1);
    EXPECT_TRUE(picks.empty());

    click(popover->titleButton());
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    NavChip &dimmed = popover->chip(1);
    NavChip &live = popover->chip(6);
    QCoreApplication::sendEvent(&dimmed, &enter);
    QCoreApplication::sendEvent(&live, &enter);
    EXPECT_FALSE(dimmed.isLit());
    EXPECT_FALSE(dimmed.showsPointingHand());
    EXPECT_TRUE(live.isLit());
    EXPECT_TRUE(live.showsPointingHand());
    Snapshot::of(*popover, QStringLiteral("calendar-navigator-years-1900"));
}

TEST_F(DateNavigatorTest, PageSwitchesFadeUnlessMotionIsReduced)
{
    open(2025, 3);
    QTest::mouseClick(&popover->titleButton(), Qt::LeftButton);
    EXPECT_TRUE(popover->isSwitchingPage());
    scheduler.advance(DateNavigatorPopover::pageSwitchDuration + PanelPop::frameInterval);
    EXPECT_FALSE(popover->isSwitchingPage());

    motionReduced = true;
    QTest::mouseClick(&popover->chip(5), Qt::LeftButton);
    EXPECT_EQ(popover->mode(), Mode::month);
    EXPECT_EQ(popover->title(), QStringLiteral("2021"));
    EXPECT_FALSE(popover->isSwitchingPage());
}
