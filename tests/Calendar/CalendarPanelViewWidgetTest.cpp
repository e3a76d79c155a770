#include "DAVev/Calendar/CalendarInfoColumn.h"
#include "DAVev/Calendar/CalendarPanelView.h"
#include "DAVev/Calendar/DateNavigatorPopover.h"
#include "DAVev/Calendar/DayCell.h"
#include "DAVev/Calendar/DeviceLocation.h"
#include "DAVev/Calendar/NavChip.h"
#include "DAVev/Panel/PanelInk.h"
#include "DAVev/Panel/PanelPop.h"
#include "tests/Calendar/CalendarPanelFixture.h"
#include "tests/Support/QtPrinters.h"
#include "tests/Support/Snapshot.h"

#include <QAbstractButton>
#include <QGuiApplication>
#include <QTest>

using namespace tavrix;
using tavrix::test::localDay;
using tavrix::test::Snapshot;

namespace {

class CalendarPanelViewTest : public test::CalendarPanelFixture {
protected:
    CalendarPanelView &makeView()
    {
        view = std::make_unique<CalendarPanelView>(CalendarPanelView::Sources{
            *model, settings, localization, weather, *positions, *scheduler, reduceMotion()});
        view->show();
        QCoreApplication::processEvents();
        return *view;
    }
    int indexOf(const QDateTime &day) const
    {
        for (int i = 0; i < CalendarPanelModel::cellCount; ++i)
            if (view->cell(i).cell().date == day)
                return i;
        return -1;
    }
    void click(QWidget &widget)
    {
        QTest::mouseClick(&widget, Qt::LeftButton, {}, widget.rect().center());
        QCoreApplication::processEvents();
    }
    void settle() { scheduler->advance(1); }

    std::unique_ptr<CalendarPanelView> view;
};

QColor pixel(const QImage &image, QPoint point)
{
    const double ratio = image.devicePixelRatio();
    return image.pixelColor(int(point.x() * ratio), int(point.y() * ratio));
}

bool near(const QColor &a, const QColor &b, int tolerance = 24)
{
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance
           && std::abs(a.blue() - b.blue()) <= tolerance;
}

} // namespace

TEST_F(CalendarPanelViewTest, WeekdayLabelsFollowTheLanguagesFirstWeekday)
{
    struct Case {
        const char *language;
        const char *firstKey;
        const char *lastKey;
        QDate month; // starts on that language's first weekday
    } const cases[] = {
        {"en", "cal.wd.sun", "cal.wd.sat", {2025, 6, 1}},
        {"zh-Hans", "cal.wd.mon", "cal.wd.sun", {2025, 9, 1}},
        {"de", "cal.wd.mon", "cal.wd.sun", {2025, 9, 1}},
    };
    for (const Case &c : cases) {
        view.reset();
        speak(c.language);
        startOn(c.month.year(), c.month.month(), 15);
        CalendarPanelView &panel = makeView();
        EXPECT_EQ(panel.weekdayLabel(0), L(QString::fromLatin1(c.firstKey))) << c.language;
        EXPECT_EQ(panel.weekdayLabel(6), L(QString::fromLatin1(c.lastKey))) << c.language;
        EXPECT_EQ(panel.cell(0).cell().dayNum, 1) << c.language;
        EXPECT_FALSE(panel.cell(0).cell().isOutOfMonth) << c.language;
    }
}

TEST_F(CalendarPanelViewTest, ClicksSelectDaysAndBringOtherMonthsOnShow)
{
    startOn(2025, 3, 15);
    CalendarPanelView &panel = makeView();
    click(panel.cell(indexOf(localDay(2025, 3, 20))));
    EXPECT_EQ(model->selected(), localDay(2025, 3, 20));
    EXPECT_EQ(model->month(), 3);

    const int greyed = indexOf(localDay(2025, 4, 2));
    ASSERT_GE(greyed, 0);
    EXPECT_TRUE(panel.cell(greyed).cell().isOutOfMonth);
    click(panel.cell(greyed));
    EXPECT_EQ(model->month(), 4);
    EXPECT_EQ(model->selected(), localDay(2025, 4, 2));
    EXPECT_TRUE(panel.cell(indexOf(localDay(2025, 4, 2))).cell().isSelected);

    // A cell without a date takes no click, no hover light and no hand.
    DayCell empty(*scheduler);
    empty.resize(56, DayCell::height);
    empty.setCell(CalendarPanelModel::Cell{7});
    int clicks = 0;
    QObject::connect(&empty, &QAbstractButton::clicked, [&clicks] { ++clicks; });
    empty.show();
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    QCoreApplication::sendEvent(&empty, &enter);
    QTest::mouseClick(&empty, Qt::LeftButton, {}, QPoint(10, 10));
    EXPECT_EQ(clicks, 0);
    EXPECT_FALSE(empty.isHovering());
    EXPECT_FALSE(empty.showsPointingHand());
    EXPECT_EQ(qAlpha(Snapshot::of(empty, QStringLiteral("calendar-empty-cell")).pixel(28, 27)), 0);

    DayCell &day = panel.cell(indexOf(localDay(2025, 4, 10)));
    QCoreApplication::sendEvent(&day, &enter);
    EXPECT_TRUE(day.isHovering());
    EXPECT_TRUE(day.showsPointingHand());
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(&day, &leave);
    EXPECT_FALSE(day.showsPointingHand());
}

TEST_F(CalendarPanelViewTest, TodayIsFilledWithTheAccentAndTheSelectedDayRinged)
{
    startOn(2025, 3, 12);
    CalendarPanelView &panel = makeView();
    settle();
    const QImage grid = Snapshot::onDark(panel.grid(), QStringLiteral("calendar-grid-today"));
    DayCell &today = panel.cell(indexOf(localDay(2025, 3, 12)));
    ASSERT_TRUE(today.cell().isToday && today.cell().isSelected);
    const QRect todayArea = today.geometry();
    // The gradient's bottom half is the accent, opaque; no ring sits on its edge.
    const QColor fill = pixel(grid, {todayArea.center().x(), todayArea.bottom() - 6});
    EXPECT_EQ(fill.alpha(), 255);
    EXPECT_GT(fill.blue(), 150);
    EXPECT_TRUE(near(pixel(grid, {todayArea.left() + 1, todayArea.center().y()}), pixel(grid, {todayArea.left() + 6, todayArea.center().y()}), 40));
    // The glow spreads into the gap beside the cell.
    EXPECT_GT(pixel(grid, {todayArea.right() + 2, todayArea.center().y()}).alpha(), 0);

    model->select(localDay(2025, 3, 20));
    DayCell &other = panel.cell(indexOf(localDay(2025, 3, 20)));
    const QImage cell = Snapshot::onDark(other, QStringLiteral("calendar-cell-selected"));
    EXPECT_TRUE(near(pixel(cell, {0, DayCell::height / 2}), PanelInk::accent(), 60));
    // Inside the ring: the ordinary faint fill.
    EXPECT_LT(pixel(cell, {6, 6}).alpha(), 30);
}

TEST_F(CalendarPanelViewTest, TheStyleDecidesCycleYearLegendAndBadgesAtOnce)
{
    startOn(2025, 10, 8, CalendarStyle::plain); // October holds the National Day rest days
    CalendarPanelView &panel = makeView();
    const auto badges = [&panel] {
        int count = 0;
        for (int i = 0; i < CalendarPanelModel::cellCount; ++i)
            count += panel.cell(i).cell().holiday.has_value();
        return count;
    };
    EXPECT_TRUE(panel.cycleYearLine().isEmpty());
    EXPECT_EQ(panel.legend(), QStringList{QStringLiteral("calendar.legend.holiday")});
    EXPECT_EQ(badges(), 0);
    Snapshot::onDark(panel, QStringLiteral("calendar-panel-plain"));

    settings.setStyle(CalendarStyle::chinese);
    EXPECT_EQ(panel.cycleYearLine(), QStringLiteral("乙巳年"));
    EXPECT_EQ(panel.legend(), (QStringList{QStringLiteral("calendar.legend.term"), QStringLiteral("calendar.legend.festival")}));
    EXPECT_GT(badges(), 0);
    EXPECT_FALSE(panel.column().lunarLine().isEmpty());
    settle();
    QCoreApplication::processEvents();
    Snapshot::onDark(panel, QStringLiteral("calendar-panel-chinese"));
}

TEST_F(CalendarPanelViewTest, MonthChangesFadeUnlessMotionIsReduced)
{
    startOn(2025, 3, 15);
    CalendarPanelView &panel = makeView();
    click(panel.forwardButton());
    EXPECT_EQ(model->month(), 4);
    EXPECT_TRUE(panel.isMonthChanging());
    scheduler->advance(CalendarPanelView::monthChangeDuration + PanelPop::frameInterval);
    EXPECT_FALSE(panel.isMonthChanging());
    click(panel.cell(indexOf(localDay(2025, 4, 9))));
    EXPECT_TRUE(panel.isMonthChanging()) << "the tap's spring";
    settle();

    motionReduced = true;
    click(panel.backButton());
    EXPECT_EQ(model->month(), 3);
    EXPECT_FALSE(panel.isMonthChanging());
    click(panel.forwardButton());
    click(panel.todayButton());
    EXPECT_EQ(model->month(), 3);
    EXPECT_EQ(model->selected(), localDay(2025, 3, 15));
    EXPECT_FALSE(panel.isMonthChanging());

    click(panel.titleButton());
    ASSERT_TRUE(panel.showsDatePicker());
    click(panel.navigator()->chip(6));
    EXPECT_EQ(model->month(), 7);
    EXPECT_FALSE(panel.isMonthChanging());
    EXPECT_FALSE(panel.showsDatePicker());
}

TEST_F(CalendarPanelViewTest, TheNavigatorOpensOnTheMonthOnShowAndMovesTheModel)
{
    startOn(2025, 3, 31);
    CalendarPanelView &panel = makeView();
    click(panel.backButton()); // February, 31 March still selected
    click(panel.titleButton());
    ASSERT_TRUE(panel.showsDatePicker());
    DateNavigatorPopover &navigator = *panel.navigator();
    EXPECT_TRUE(navigator.isVisible());
    EXPECT_TRUE(navigator.isWindow());
    EXPECT_EQ(navigator.title(), QStringLiteral("2025 年"));
    EXPECT_TRUE(navigator.chip(1).isSelectedChip());
    Snapshot::of(navigator, QStringLiteral("calendar-navigator"));

    click(navigator.forwardButton());
    click(navigator.chip(1)); // February 2026: the 31st becomes the 28th
    EXPECT_FALSE(panel.showsDatePicker());
    EXPECT_EQ(model->year(), 2026);
    EXPECT_EQ(model->selected(), localDay(2026, 2, 28));

    click(panel.titleButton());
    ASSERT_TRUE(panel.showsDatePicker());
    EXPECT_EQ(panel.navigator()->title(), QStringLiteral("2026 年")) << "every opening starts on the year on show";
    click(panel.navigator()->todayButton());
    EXPECT_FALSE(panel.showsDatePicker());
    EXPECT_EQ(model->selected(), localDay(2025, 3, 31));

    // A second click on the title closes it; so does a click outside (the popup's own dismissal).
    click(panel.titleButton());
    click(panel.titleButton());
    EXPECT_FALSE(panel.showsDatePicker());
    click(panel.titleButton());
    panel.navigator()->close();
    EXPECT_FALSE(panel.showsDatePicker());
}

TEST_F(CalendarPanelViewTest, ALanguageChangeRebuildsTheContentWithAFreshLocation)
{
    startOn(2025, 3, 15);
    positions->lastFix = platform::GeoCoordinate{31.23, 121.47};
    CalendarPanelView &panel = makeView();
    panel.setLive(true);
    EXPECT_EQ(positions->requests, 1);
    const CalendarInfoColumn *before = &panel.column();

    localization.set(AppLanguage::zhHans);
    EXPECT_NE(&panel.column(), before);
    EXPECT_EQ(panel.weekdayLabel(0), QStringLiteral("一"));
    EXPECT_EQ(panel.column().weekBadge(), QStringLiteral("第 11 周"));
    EXPECT_TRUE(panel.column().isLive());
    EXPECT_EQ(positions->requests, 2);
    EXPECT_EQ(panel.column().location().coordinate(), positions->lastFix);
}

TEST_F(CalendarPanelViewTest, GeometryAtTheBaseSize)
{
    startOn(2025, 3, 15);
    CalendarPanelView &panel = makeView();
    EXPECT_EQ(panel.size(), QSize(740, 486));
    EXPECT_EQ(panel.monthPage().width(), 416);
    EXPECT_EQ(panel.grid().height(), 344);
    EXPECT_EQ(panel.cell(7).geometry().top() - panel.cell(0).geometry().bottom() - 1, 4);
    EXPECT_EQ(panel.column().width(), 255);
}
