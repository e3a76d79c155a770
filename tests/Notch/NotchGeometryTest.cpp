#include "DAVev/Notch/NotchGeometry.h"
#include "DAVev/Notch/NotchRecordingView.h"
#include "DAVev/Notch/NotchShape.h"
#include "tests/Support/FakeScreens.h"

#include <QPolygonF>

#include <gtest/gtest.h>

#include <cmath>

using namespace tavrix;

namespace {

const QRectF notchedFrame(0, 0, 1512, 982);

// True when two segments cross away from their shared ends.
bool segmentsCross(QPointF a, QPointF b, QPointF c, QPointF d)
{
    const auto side = [](QPointF p, QPointF q, QPointF r) { return (q.x() - p.x()) * (r.y() - p.y()) - (q.y() - p.y()) * (r.x() - p.x()); };
    const double d1 = side(c, d, a), d2 = side(c, d, b), d3 = side(a, b, c), d4 = side(a, b, d);
    return ((d1 > 1e-9 && d2 < -1e-9) || (d1 < -1e-9 && d2 > 1e-9)) && ((d3 > 1e-9 && d4 < -1e-9) || (d3 < -1e-9 && d4 > 1e-9));
}

bool selfCrossing(const QPolygonF &polygon)
{
    const int n = int(polygon.size());
    for (int i = 0; i + 1 < n; ++i)
        for (int j = i + 2; j + 1 < n; ++j)
            if (segmentsCross(polygon[i], polygon[i + 1], polygon[j], polygon[j + 1]))
                return true;
    return false;
}

} // namespace

TEST(NotchGeometry, TheActiveScreenIsThePrimaryOneAndNoneWithoutScreens)
{
    test::FakeScreens screens;
    EXPECT_FALSE(NotchGeometry::activeScreen(screens));
    const platform::Screens::Screen side{QRect(-1280, 0, 1280, 1024), QRect(-1280, 0, 1280, 1024), QStringLiteral("side"), 1};
    const platform::Screens::Screen primary{QRect(0, 0, 1440, 900), QRect(0, 0, 1440, 900), QStringLiteral("primary"), 1};
    screens.all = {side, primary};
    screens.main = primary;
    EXPECT_EQ(NotchGeometry::activeScreen(screens)->name, QStringLiteral("primary"));
}

TEST(NotchGeometry, WithoutANotchTheTabIs224By36AtTheTopCentre)
{
    const NotchGeometry::Notch none;
    EXPECT_EQ(NotchGeometry::gap(none), 0);
    EXPECT_EQ(NotchGeometry::collapsedSize(none), QSizeF(224, 36));
    // A 1440 × 900 primary screen, y-up.
    EXPECT_EQ(NotchGeometry::frame(QRectF(0, 0, 1440, 900), 224, 36), QRectF(608, 864, 224, 36));
    EXPECT_EQ(NotchGeometry::frame(QRectF(0, 0, 1440, 900), 224, 210), QRectF(608, 690, 224, 210));
}

TEST(NotchGeometry, ANotchedScreenGivesItsGapAndFrame)
{
    struct Case {
        const char *name;
        NotchGeometry::Notch notch;
        double gap;
    };
    const Case cases[] = {
        {"both areas", {32, QRectF(0, 950, 664, 32), QRectF(848, 950, 664, 32)}, 184},
        {"no left area", {32, std::nullopt, QRectF(848, 950, 664, 32)}, 180},
        {"no right area", {32, QRectF(0, 950, 664, 32), std::nullopt}, 180},
        {"overlapping areas", {32, QRectF(0, 950, 900, 32), QRectF(848, 950, 664, 32)}, 0},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(NotchGeometry::gap(c.notch), c.gap) << c.name;
        EXPECT_EQ(NotchGeometry::collapsedSize(c.notch), QSizeF(c.gap + 224, 44)) << c.name;
    }
    const QSizeF size = NotchGeometry::collapsedSize(cases[0].notch);
    EXPECT_EQ(NotchGeometry::frame(notchedFrame, size.width(), size.height()), QRectF(552, 938, 408, 44));
}

TEST(NotchGeometry, HalfPointsRoundAwayFromZero)
{
    EXPECT_EQ(NotchGeometry::frame(QRectF(0, 0, 1441, 900.5), 224, 36).topLeft(), QPointF(609, 865));
    EXPECT_EQ(NotchGeometry::frame(QRectF(-1441, -900.5, 1441, 900.5), 224, 36).topLeft(), QPointF(-833, -36));
}

TEST(NotchShape, FollowsTheOutlineWithTheTopEdgeTheFullWidth)
{
    const QPainterPath path = NotchShape{14, 16}.path(QSizeF(224, 36));
    EXPECT_EQ(path.boundingRect(), QRectF(0, 0, 224, 36));
    // The ear's flare: inside just under the top edge, outside at the body's side below it.
    EXPECT_TRUE(path.contains(QPointF(112, 1)));
    EXPECT_TRUE(path.contains(QPointF(16, 20)));
    EXPECT_FALSE(path.contains(QPointF(5, 20)));
    EXPECT_FALSE(path.contains(QPointF(15, 35.5)));
}

TEST(NotchShape, ANarrowOrShortOutlineNeverCrossesItself)
{
    for (const QSizeF size : {QSizeF(20, 36), QSizeF(10, 5), QSizeF(1, 1), QSizeF(224, 10), QSizeF(29, 210), QSizeF(40, 20)}) {
        for (const double bottom : {16.0, 30.0}) {
            const QList<QPolygonF> polygons = NotchShape{14, bottom}.path(size).toSubpathPolygons();
            ASSERT_EQ(polygons.size(), 1);
            EXPECT_FALSE(selfCrossing(polygons.front())) << size.width() << "x" << size.height() << " r" << bottom;
            EXPECT_TRUE(QRectF(0, 0, size.width(), size.height()).contains(polygons.front().boundingRect())) << size.width();
        }
    }
}

TEST(NotchViewMeasures, ProgressFollowsTheHeightAndNeverDividesByZero)
{
    const NotchRecordingView::Layout layout{.notchGap = 0, .earWidth = 112, .collapsedHeight = 36, .expandedHeight = 210, .topExtend = 0};
    EXPECT_EQ(NotchRecordingView::progress(36, layout), 0);
    EXPECT_EQ(NotchRecordingView::progress(210, layout), 1);
    EXPECT_DOUBLE_EQ(NotchRecordingView::progress(123, layout), 0.5);
    EXPECT_EQ(NotchRecordingView::progress(20, layout), 0);
    EXPECT_EQ(NotchRecordingView::progress(400, layout), 1);
    EXPECT_EQ(NotchRecordingView::bottomRadius(0), 16);
    EXPECT_EQ(NotchRecordingView::bottomRadius(1), 30);
    const NotchRecordingView::Layout flat{.notchGap = 0, .earWidth = 112, .collapsedHeight = 36, .expandedHeight = 36, .topExtend = 0};
    EXPECT_EQ(NotchRecordingView::progress(36, flat), 0);
    EXPECT_EQ(NotchRecordingView::progress(36.5, flat), 0.5);
    EXPECT_FALSE(std::isnan(NotchRecordingView::progress(36, flat)));
}

TEST(NotchViewMeasures, MeterBarsRestAtTheirHeightsAndReachTheTopAtFullLevel)
{
    struct Case {
        double rest;
        float level;
        double height;
    };
    for (const Case &c : {Case{0.5, 0, 7}, Case{0.35, 0, 4.9}, Case{0.6, 0, 8.4}, Case{0.5, 1, 14}, Case{0.35, 1, 14},
                          Case{0.6, 1, 14}, Case{0.5, 0.5, 10.5}, Case{0.1, 0, 3}, Case{0.5, 2, 14}, Case{0.5, -1, 7}})
        EXPECT_NEAR(NotchRecordingView::meterBarHeight(c.rest, c.level), c.height, 1e-9) << c.rest << " " << c.level;
}

TEST(NotchViewMeasures, WaveformBarsFollowTheirFormula)
{
    struct Case {
        int n;
        double t;
        float level;
        double height;
    };
    // t in seconds since 1 January 2001; heights worked out by hand from the formula.
    const double t = 787'000'000.25;
    const auto expected = [](int n, double t, double level) {
        const double g = std::sin(0.7 * n + t * (0.55 * (n % 5) + 2));
        const double weights[] = {0.45, 0.7, 0.55, 0.9, 0.65, 1.0, 0.5, 0.8, 0.6, 0.95, 0.7, 0.5, 0.85, 0.6, 0.4};
        return std::max(((0.5 * g + 0.5) * 0.65 + 0.35) * weights[n % 15] * 34 * (std::clamp(level, 0.0, 1.0) * 0.84 + 0.16), 3.0);
    };
    for (const Case &c : {Case{0, 0, 1, 34 * 0.45 * 0.675}, Case{5, 0, 1, 34 * 1.0 * (0.35 + 0.65 * (0.5 * std::sin(3.5) + 0.5))},
                          Case{15, 0, 0, 3}, Case{29, t, 0.5f, expected(29, t, 0.5)}, Case{7, t, 1, expected(7, t, 1)},
                          Case{12, t, 3, expected(12, t, 1)}})
        EXPECT_NEAR(NotchRecordingView::waveformBarHeight(c.n, c.t, c.level, false), c.height, 1e-6) << c.n;
    for (const int n : {0, 5, 29})
        EXPECT_EQ(NotchRecordingView::waveformBarHeight(n, t, 1, true), 3) << n;
}
