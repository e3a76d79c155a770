#include "DAVev/Calendar/CalendarPanelModel.h"
#include "DAVev/Calendar/CalendarSettings.h"
#include "DAVev/Core/L10n.h"
#include "Platform/Runtime/Preferences.h"
#include "tests/Calendar/CalendarTestSupport.h"
#include "tests/Support/ManualScheduler.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

using tavrix::CalendarPanelModel;
using tavrix::CalendarSettings;
using tavrix::CalendarStyle;
using tavrix::DaySublabelKind;
using tavrix::HolidayKind;
using tavrix::platform::Preferences;
using tavrix::test::localDay;
using tavrix::test::ManualScheduler;

namespace {

class CalendarPanelModelTest : public ::testing::Test {
protected:
    // "Now" is 10:00 on the given local day.
    void startOn(int year, int month, int day, const char *language = "en", CalendarStyle style = CalendarStyle::chinese)
    {
        setLanguage(language);
        clock = std::make_unique<ManualScheduler>(localDay(year, month, day, 10).toSecsSinceEpoch());
        settings->setStyle(style);
        model = std::make_unique<CalendarPanelModel>(*settings, *clock, CalendarPanelModel::Language{
            [this] { return languageCode; }, [this] { return monthFormat; }});
    }

    void setLanguage(const char *code)
    {
        languageCode = QString::fromLatin1(code);
        monthFormat = languageCode.startsWith(QLatin1String("zh")) ? QStringLiteral("y年M月") : QStringLiteral("MMMM y");
    }

    QString languageCode;
    QString monthFormat;

    Preferences preferences{Preferences::defaultPath()};
    std::unique_ptr<CalendarSettings> settings =
        std::make_unique<CalendarSettings>(preferences, [] { return QStringLiteral("en_GB.UTF-8"); });
    std::unique_ptr<ManualScheduler> clock;
    std::unique_ptr<CalendarPanelModel> model;
};

} // namespace

TEST_F(CalendarPanelModelTest, StartsOnTodayAndReturnsThereAfterNavigation)
{
    startOn(2025, 3, 15);
    EXPECT_EQ(model->selected(), localDay(2025, 3, 15));
    EXPECT_EQ(model->anchor(), localDay(2025, 3, 15, 10));
    model->step(5);
    model->select(localDay(2025, 8, 2, 17));
    EXPECT_EQ(model->selected(), localDay(2025, 8, 2));
    clock->advance(86'400);
    model->goToday();
    EXPECT_EQ(model->selected(), localDay(2025, 3, 16));
    EXPECT_EQ(model->year(), 2025);
}

TEST_F(CalendarPanelModelTest, LeadDaysFollowTheLanguagesFirstWeekday)
{
    struct Case {
        const char *language;
        QDate month;
        int lead;
    } const cases[] = {
        {"en", {2025, 6, 1}, 0},      // June 2025 starts on a Sunday
        {"zh-Hans", {2025, 6, 1}, 6}, // Monday first
        {"en", {2025, 5, 1}, 4},      // a Thursday
        {"de", {2025, 9, 1}, 0},      // a Monday
        {"en", {2025, 9, 1}, 1},
    };
    for (const Case &c : cases) {
        startOn(c.month.year(), c.month.month(), c.month.day(), c.language);
        const auto cells = model->cells();
        ASSERT_EQ(cells.size(), 42u);
        EXPECT_EQ(cells[static_cast<size_t>(c.lead)].dayNum, 1) << c.language << " " << c.month.toString().toStdString();
        EXPECT_EQ(cells[static_cast<size_t>(c.lead)].date, localDay(c.month.year(), c.month.month(), 1));
        EXPECT_FALSE(cells[static_cast<size_t>(c.lead)].isOutOfMonth);
        if (c.lead > 0) {
            EXPECT_TRUE(cells[static_cast<size_t>(c.lead) - 1].isOutOfMonth);
        }
    }
}

TEST_F(CalendarPanelModelTest, AShortFebruaryFillsSixRowsWithTheNextMonth)
{
    startOn(2026, 2, 10); // February 2026: 28 days from a Sunday
    const auto cells = model->cells();
    ASSERT_EQ(cells.size(), 42u);
    EXPECT_EQ(cells[0].dayNum, 1);
    EXPECT_EQ(cells[27].dayNum, 28);
    for (size_t i = 28; i < 42; ++i) {
        EXPECT_TRUE(cells[i].isOutOfMonth);
        EXPECT_EQ(cells[i].dayNum, static_cast<int>(i) - 27);
        EXPECT_FALSE(cells[i].sub.has_value());
        EXPECT_FALSE(cells[i].holiday.has_value());
        EXPECT_EQ(cells[i].id, static_cast<int>(i));
    }
}

TEST_F(CalendarPanelModelTest, TodayIsMarkedOnlyInsideItsMonth)
{
    startOn(2025, 6, 1);
    EXPECT_TRUE(model->cells()[0].isToday);
    model->step(-1); // May 2025: 1 June is a trailing cell
    const auto cells = model->cells();
    const auto june1 = std::find_if(cells.begin(), cells.end(), [](const auto &c) { return c.date == localDay(2025, 6, 1); });
    ASSERT_NE(june1, cells.end());
    EXPECT_TRUE(june1->isOutOfMonth);
    EXPECT_FALSE(june1->isToday);
    EXPECT_TRUE(june1->isSelected);
    EXPECT_EQ(std::count_if(cells.begin(), cells.end(), [](const auto &c) { return c.isToday; }), 0);
}

TEST_F(CalendarPanelModelTest, CellsCarryMarkersBadgesAndWeekends)
{
    startOn(2025, 10, 15);
    const auto cells = model->cells();
    const auto &october1 = cells[3]; // October 2025 starts on a Wednesday
    EXPECT_EQ(october1.date, localDay(2025, 10, 1));
    // Gregorian festivals are judged on the Beijing day of the cell's start, so the text itself
    // depends on the zone; the markers' own tests hold it.
    EXPECT_EQ(october1.sub, tavrix::CalendarMarkers::sublabel(localDay(2025, 10, 1)));
    EXPECT_EQ(october1.holiday, HolidayKind::rest);
    EXPECT_EQ(cells[13].holiday, HolidayKind::work); // Saturday 11 October
    EXPECT_TRUE(cells[13].isWeekend);
    EXPECT_FALSE(cells[3].isWeekend);
    EXPECT_TRUE(cells[0].isWeekend); // Sunday 28 September, out of month
    EXPECT_FALSE(cells[0].holiday.has_value());
    EXPECT_TRUE(cells[17].isToday);
    EXPECT_TRUE(cells[17].isSelected);

    settings->setStyle(CalendarStyle::plain);
    const auto plain = model->cells();
    EXPECT_FALSE(plain[3].sub.has_value());
    EXPECT_FALSE(plain[3].holiday.has_value());
    model->jump(2025, 12);
    const auto december = model->cells();
    EXPECT_EQ(december[25].sub, (tavrix::DaySublabel{"Christmas Day", DaySublabelKind::festival})); // en_GB region
}

TEST_F(CalendarPanelModelTest, JumpToAMonthClampsTheDay)
{
    startOn(2025, 1, 31);
    QSignalSpy spy(model.get(), &CalendarPanelModel::changed);
    model->jump(2025, 2);
    EXPECT_EQ(model->selected(), localDay(2025, 2, 28));
    EXPECT_EQ(model->anchor(), localDay(2025, 2, 28));
    model->jump(2024, 2);
    EXPECT_EQ(model->selected(), localDay(2024, 2, 28)); // the day is now 28
    EXPECT_EQ(spy.count(), 2);
}

TEST_F(CalendarPanelModelTest, StepMovesTheMonthNotTheSelection)
{
    startOn(2025, 3, 31);
    model->step(-1);
    EXPECT_EQ(model->anchor(), localDay(2025, 2, 28, 10));
    EXPECT_EQ(model->selected(), localDay(2025, 3, 31));
    const auto cells = model->cells();
    EXPECT_EQ(cells[6].date, localDay(2025, 2, 1)); // February 2025 starts on a Saturday
    EXPECT_EQ(cells[33].date, localDay(2025, 2, 28));
    EXPECT_EQ(cells[41].date, localDay(2025, 3, 8)); // 31 March is not on February's grid
    EXPECT_EQ(std::count_if(cells.begin(), cells.end(), [](const auto &c) { return c.isSelected; }), 0);
    model->step(1);
    EXPECT_TRUE(model->cells()[6 + 30].isSelected); // March 2025 starts on a Saturday
    model->step(12);
    EXPECT_EQ(model->year(), 2026);
}

TEST_F(CalendarPanelModelTest, JumpToAnOutOfMonthDaySelectsItAndShowsItsMonth)
{
    startOn(2025, 5, 20);
    model->jump(localDay(2025, 6, 3, 15));
    EXPECT_EQ(model->selected(), localDay(2025, 6, 3));
    EXPECT_EQ(model->anchor(), localDay(2025, 6, 3, 15));
    model->select(localDay(2025, 6, 30));
    EXPECT_EQ(model->anchor(), localDay(2025, 6, 3, 15));
}

TEST_F(CalendarPanelModelTest, TitlesAndLunarLine)
{
    startOn(2025, 1, 22, "en");
    EXPECT_EQ(model->monthTitle(), QStringLiteral("January 2025"));
    EXPECT_EQ(model->selectedLunar(), QStringLiteral("农历腊月廿三"));
    setLanguage("zh-Hans");
    EXPECT_EQ(model->monthTitle(), QStringLiteral("2025年1月"));
    model->select(localDay(2020, 5, 23));
    EXPECT_EQ(model->selectedLunar(), QStringLiteral("农历闰四月初一"));
}

TEST_F(CalendarPanelModelTest, TheAppsLanguageSetsTheTitleFromItsOwnTable)
{
    startOn(2025, 1, 22);
    CalendarPanelModel appModel(*settings, *clock, CalendarPanelModel::Language::fromLocalisation());
    tavrix::L10n::setStoredChoice(QStringLiteral("zh-Hans"));
    EXPECT_EQ(appModel.monthTitle(), QStringLiteral("2025年1月"));
    tavrix::L10n::setStoredChoice(QStringLiteral("en"));
    EXPECT_EQ(appModel.monthTitle(), QStringLiteral("January 2025"));
    tavrix::L10n::setStoredChoice(std::nullopt);
}
