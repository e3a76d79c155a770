#include "DAVev/Panel/MenuButton.h"
#include "DAVev/DevTools/Pill.h"
#include "DAVev/Panel/SegmentChip.h"
#include "DAVev/Panel/SegmentedBar.h"
#include "DAVev/DevTools/TimestampToolView.h"
#include "DAVev/Panel/PanelText.h"
#include "DAVev/Panel/ToolField.h"
#include "tests/DevTools/DevToolsFixtures.h"

#include <QFontMetricsF>
#include <QLabel>
#include <QMenu>

#include <cmath>

#include <gtest/gtest.h>

using namespace tavrix;
using tavrix::test::devtools::click;
using tavrix::test::devtools::ToolHarness;

namespace {

class TimestampToolTest : public ::testing::Test, protected ToolHarness {
protected:
    void SetUp() override
    {
        view.resize(440, 400);
        // As in the panel, the root holds the focus when the window comes up, not the first field.
        view.setFocusPolicy(Qt::ClickFocus);
        view.setFocus();
        view.show();
        view.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&view));
    }
    // The whole text in one edit, as a paste makes it.
    static void paste(QLineEdit &field, const QString &text)
    {
        field.setFocus();
        field.selectAll();
        field.insert(text);
    }
    void typeUnix(const QString &text) { paste(view.unixField(), text); }
    void typeDate(const QString &text) { paste(view.dateField(), text); }
    QString unixText() const { return view.unixField().text(); }
    QString dateText() const { return view.dateField().text(); }

    TimestampToolView view{services, true};
};

} // namespace

TEST_F(TimestampToolTest, OpensLiveAndTicksEveryQuarterSecondOrTenthInMilliseconds)
{
    EXPECT_EQ(unixText(), QStringLiteral("1700000000"));
    EXPECT_EQ(dateText(), QStringLiteral("2023-11-15 06:13:20"));
    EXPECT_TRUE(view.nowPill().isPrimary());
    scheduler.advance(0.25);
    EXPECT_EQ(unixText(), QStringLiteral("1700000000"));
    scheduler.advance(0.75);
    EXPECT_EQ(unixText(), QStringLiteral("1700000001"));
    click(view.unitToggle().chip(1));
    EXPECT_EQ(unixText(), QStringLiteral("1700000001000")) << "whole numbers, never in exponent form";
    scheduler.advance(0.1);
    const qint64 tenth = unixText().toLongLong() - 1700000001000;
    EXPECT_TRUE(tenth == 99 || tenth == 100) << tenth << ": ticks a tenth of a second apart, rounded down";
    EXPECT_EQ(scheduler.pendingCount(), 1u) << "one clock";
}

TEST_F(TimestampToolTest, FocusStopsTheClockTheNowPillAndVisibilityRestartIt)
{
    view.unixField().setFocus();
    EXPECT_FALSE(view.isLive()) << "before any key";
    EXPECT_FALSE(view.nowPill().isPrimary());
    EXPECT_EQ(scheduler.pendingCount(), 0u);
    scheduler.advance(1);
    EXPECT_EQ(unixText(), QStringLiteral("1700000000"));

    click(view.nowPill());
    EXPECT_TRUE(view.isLive());
    EXPECT_FALSE(view.unixField().hasFocus());
    EXPECT_EQ(unixText(), QStringLiteral("1700000001"));
    view.setPanelVisible(false);
    EXPECT_EQ(scheduler.pendingCount(), 0u);
    view.setPanelVisible(true);
    EXPECT_EQ(scheduler.pendingCount(), 1u);

    typeUnix(QStringLiteral("5"));
    view.setPanelVisible(false);
    view.setPanelVisible(true);
    EXPECT_EQ(scheduler.pendingCount(), 0u) << "editing: showing again does not resume";
    EXPECT_EQ(unixText(), QStringLiteral("5"));
}

TEST_F(TimestampToolTest, ConvertsBothWaysInTheChosenZone)
{
    typeUnix(QStringLiteral("1700000000"));
    EXPECT_EQ(dateText(), QStringLiteral("2023-11-15 06:13:20"));
    view.chooseZone(1);
    EXPECT_EQ(dateText(), QStringLiteral("2023-11-14 22:13:20"));
    EXPECT_EQ(unixText(), QStringLiteral("1700000000"));
    EXPECT_EQ(view.isoLine(), QStringLiteral("ISO 8601 · 2023-11-14T22:13:20Z"));
    EXPECT_EQ(view.zonePicker().items().at(1), QStringLiteral("UTC · GMT+0"));

    typeDate(QStringLiteral("2024-01-01 00:00:00"));
    EXPECT_EQ(unixText(), QStringLiteral("1704067200"));
    view.setMillis(true);
    typeDate(QStringLiteral("2024-01-01 00:00:00"));
    EXPECT_EQ(unixText(), QStringLiteral("1704067200000"));
}

TEST_F(TimestampToolTest, UnitSwitchesRoundDownAndRefuseWhatDoesNotFit)
{
    struct Case {
        QString typed;
        bool toMillis;
        QString result;
        bool switched;
    };
    const Case cases[] = {
        {QStringLiteral("1700000000"), true, QStringLiteral("1700000000000"), true},
        {QStringLiteral("1700000000999"), false, QStringLiteral("1700000000"), true},
        {QStringLiteral("-1500"), false, QStringLiteral("-2"), true},
        {QStringLiteral("1700000000.5"), true, QStringLiteral("1700000000500"), true},
        {QStringLiteral("1e16"), true, QStringLiteral("1e16"), false},
        {QStringLiteral("1e300"), true, QStringLiteral("1e300"), false},
        {QStringLiteral("abc"), true, QStringLiteral("abc"), true},
    };
    for (const Case &c : cases) {
        view.setMillis(!c.toMillis);
        typeUnix(c.typed);
        const QString date = dateText();
        view.setMillis(c.toMillis);
        EXPECT_EQ(unixText(), c.result) << c.typed.toStdString();
        EXPECT_EQ(view.isMillis(), c.switched ? c.toMillis : !c.toMillis) << c.typed.toStdString();
        EXPECT_EQ(view.unitToggle().selected(), view.isMillis() ? 1 : 0);
        if (!c.switched) {
            EXPECT_EQ(dateText(), date) << "refused: the date stays";
        }
    }
    view.setMillis(false);
    typeUnix(QStringLiteral("1700000000"));
    view.setMillis(true);
    view.setMillis(false);
    EXPECT_EQ(unixText(), QStringLiteral("1700000000"));
    EXPECT_EQ(dateText(), QStringLiteral("2023-11-15 06:13:20"));
}

TEST_F(TimestampToolTest, OnlyTimestampsInTheirWrittenFormAndDatesInYearsOneToNineThousandNineHundredNinetyNine)
{
    typeUnix(QStringLiteral("+1700000000"));
    EXPECT_EQ(dateText(), QStringLiteral("2023-11-15 06:13:20"));
    typeUnix(QStringLiteral("1e3"));
    EXPECT_EQ(dateText(), QStringLiteral("1970-01-01 08:16:40"));
    for (const QString &bad : {QStringLiteral(" 1700000000"), QStringLiteral("0x10"), QStringLiteral("nan"), QStringLiteral("inf"),
                               QStringLiteral("1e400")}) {
        typeUnix(bad);
        EXPECT_EQ(dateText(), QStringLiteral("1970-01-01 08:16:40")) << bad.toStdString();
        EXPECT_EQ(view.isoLine(), std::nullopt) << bad.toStdString();
        EXPECT_EQ(view.rangeLine(), std::nullopt) << bad.toStdString();
    }
    view.chooseZone(1);
    struct Case {
        QString typed;
        std::optional<QString> date; // nothing: the range line, the date kept
    };
    const Case cases[] = {
        {QStringLiteral("253402300799"), QStringLiteral("9999-12-31 23:59:59")},
        {QStringLiteral("253402300800"), std::nullopt},
        {QStringLiteral("-62135769600"), QStringLiteral("0001-01-01 00:00:00")},
        {QStringLiteral("-62135769601"), std::nullopt},
        {QStringLiteral("1e300"), std::nullopt},
    };
    for (const Case &c : cases) {
        const QString before = dateText();
        typeUnix(c.typed);
        EXPECT_EQ(dateText(), c.date.value_or(before)) << c.typed.toStdString();
        EXPECT_EQ(view.rangeLine().has_value(), !c.date) << c.typed.toStdString();
        EXPECT_EQ(view.isoLine().has_value(), c.date.has_value()) << c.typed.toStdString();
    }
    typeUnix(QStringLiteral("253402300799"));
    view.chooseZone(0);
    EXPECT_EQ(view.rangeLine(), QStringLiteral("This instant lies outside the years 1 to 9999.")) << "already year 10000 in Shanghai";
    EXPECT_EQ(dateText(), QStringLiteral("9999-12-31 23:59:59"));
}

TEST_F(TimestampToolTest, TheISOLineShrinksToSevenTenthsOfItsSizeBeforeItIsCut)
{
    const std::optional<QString> line = view.isoLine();
    ASSERT_TRUE(line);
    const QFont full = PanelText::monospace(11);
    const double natural = QFontMetricsF(full).horizontalAdvance(*line);
    const QLabel &iso = view.isoLabel();
    // The column's margins and the line's insets.
    const auto roomFor = [&](double room) {
        view.resize(int(std::ceil(room)) + 14 * 2 + 2 * 2, 400);
        return double(iso.contentsRect().width());
    };
    view.setMinimumSize(1, 1);

    ASSERT_GE(roomFor(natural + 20), natural);
    EXPECT_EQ(iso.font().pointSizeF(), full.pointSizeF()) << "room enough: its own size";

    const double some = roomFor(natural * 0.85);
    ASSERT_LT(some, natural);
    EXPECT_LT(iso.font().pointSizeF(), full.pointSizeF());
    EXPECT_GT(iso.font().pointSizeF(), full.pointSizeF() * 0.7);
    EXPECT_LE(QFontMetricsF(iso.font()).horizontalAdvance(*line), some + 0.5) << "shrunk just enough to fit";

    const double little = roomFor(natural * 0.5);
    EXPECT_DOUBLE_EQ(iso.font().pointSizeF(), full.pointSizeF() * 0.7) << "never below seven tenths";
    EXPECT_GT(QFontMetricsF(iso.font()).horizontalAdvance(*line), little) << "the rest is cut";
    EXPECT_EQ(view.isoLine(), line) << "cut on screen only";
}
