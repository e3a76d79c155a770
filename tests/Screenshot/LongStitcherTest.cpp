#include "DAVev/Screenshot/LongStitcher.h"
#include "tests/Screenshot/ScrollingPage.h"
#include "tests/Support/LogCapture.h"
#include "tests/Support/ManualScheduler.h"

#include <gtest/gtest.h>

#include <random>

using namespace tavrix;
using test::scrollingPage;
using test::stillOf;

namespace {

// The stitcher's result for stills of `rows` rows cut from `page` at `tops`, with the log lines
// of the stills it accepted.
struct Stitched {
    std::optional<QImage> image;
    bool cutShort = false;
    QStringList stitched;
};

Stitched stitch(const QImage &page, const std::vector<int> &tops, int rows)
{
    test::LogCapture log;
    test::ManualScheduler scheduler;
    LongStitcher stitcher(scheduler, platform::SerialQueue::Mode::synchronous);
    for (int top : tops)
        stitcher.add(stillOf(page, top, rows));
    Stitched run;
    stitcher.finish([&run](LongStitcher::Result result) {
        run.image = std::move(result.image);
        run.cutShort = result.cutShort;
    });
    scheduler.runPending();
    run.stitched = log.events();
    return run;
}

QImage pageRows(const QImage &page, int rows)
{
    return page.copy(0, 0, page.width(), rows).convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

// The tops of stills taken four times a second while wheel clicks scroll `click` rows at uneven
// times: each still sees 0, 1 or 2 clicks more than the one before, until the page's end.
std::vector<int> wheelTops(unsigned seed, int stills, int click, int lastTop)
{
    std::mt19937 random(seed);
    std::vector<int> tops{0};
    while (int(tops.size()) < stills)
        tops.push_back(std::min(lastTop, tops.back() + int(random() % 3) * click));
    return tops;
}

LongStitcher::Signature signatureOf(const QImage &image)
{
    auto sig = LongStitcher::signature(image);
    EXPECT_TRUE(sig);
    return sig.value_or(LongStitcher::Signature{});
}

} // namespace

TEST(LongStitcherTest, SearchesOffsetsThatLeaveASixthOrThirtyTwoRowsOfOverlap)
{
    struct Case {
        int rows;
        std::optional<std::pair<int, int>> range;
    };
    const Case cases[] = {
        {1000, std::pair(8, 834)}, {2400, std::pair(10, 2000)}, {1919, std::pair(8, 1600)},
        {1920, std::pair(8, 1600)}, {192, std::pair(8, 160)},   {191, std::pair(8, 159)},
        {49, std::pair(8, 17)},     {48, std::nullopt},          {0, std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.rows);
        const auto range = LongStitcher::searchRange(c.rows);
        ASSERT_EQ(range.has_value(), c.range.has_value());
        if (range) {
            EXPECT_EQ(range->dMin, c.range->first);
            EXPECT_EQ(range->dMax, c.range->second);
        }
    }
}

TEST(LongStitcherTest, SamplesTheOverlapInsideItsMargins)
{
    struct Case {
        int rows, d, divisor;
        int first, step, count, last;
    };
    const Case cases[] = {
        {1000, 0, 120, 50, 7, 129, 946},    // the baseline
        {1000, 100, 24, 50, 33, 25, 842},   // a coarse score
        {1000, 100, 120, 50, 6, 134, 848},  // its refinement
        {1000, 834, 24, 33, 4, 25, 129},    // the largest offset: overlap 166, margin 33
        {2400, 0, 120, 120, 18, 120, 2262}, // a tall still's baseline
        {60, 40, 24, 3, 1, 14, 16},         // a span under the divisor samples every row
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.rows << " rows, d " << c.d << ", divisor " << c.divisor);
        const std::vector<int> rows = LongStitcher::sampledRows(c.rows, c.d, c.divisor);
        ASSERT_EQ(int(rows.size()), c.count);
        EXPECT_EQ(rows.front(), c.first);
        EXPECT_EQ(rows[1] - rows[0], c.step);
        EXPECT_EQ(rows.back(), c.last);
    }
}

TEST(LongStitcherTest, SignatureHasARowOfFortyGreySamplesPerPixelRow)
{
    // 576 wide: 48 columns cut off on each side, the middle 480 split into 40 spans of 12.
    QImage image(576, 3, QImage::Format_RGB32);
    image.fill(Qt::black);
    for (int x = 48 + 240; x < 48 + 480; ++x)
        image.setPixel(x, 1, qRgb(255, 255, 255));
    for (int x = 48; x < 48 + 12; ++x)
        image.setPixel(x, 2, qRgb(255, 0, 0));
    for (int x : {0, 47, 528, 575}) // inside the cut margins
        image.setPixel(x, 0, qRgb(255, 255, 255));
    const auto sig = LongStitcher::signature(image);
    ASSERT_TRUE(sig);
    ASSERT_EQ(sig->size(), 3u);
    for (int k = 0; k < LongStitcher::downW; ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ((*sig)[0][size_t(k)], 0);
        EXPECT_EQ((*sig)[1][size_t(k)], k < 20 ? 0 : 255);
        EXPECT_EQ((*sig)[2][size_t(k)], k == 0 ? 76 : 0); // red's luma weight
    }
    EXPECT_FALSE(LongStitcher::signature(QImage()));
}

TEST(LongStitcherTest, FindsHowFarThePageScrolled)
{
    const QImage page = scrollingPage(400, 6000);
    struct Case {
        int rows;
        int d;
        std::optional<int> found;
    };
    const Case cases[] = {
        {1000, 8, 8},     {1000, 100, 100},  {1000, 834, 834},       {300, 37, 37},
        {2400, 10, 10},   {2400, 700, 700},  {2400, 2000, 2000},     {49, 9, 9},
        {1000, 0, {}},    {1000, 5, {}},     {1000, 835, {}},        {2400, 9, {}},
        {48, 9, {}},      {1000, -50, {}},   {300, -120, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.rows << " rows scrolled by " << c.d);
        const int top = 200 + std::max(0, -c.d);
        const auto previous = signatureOf(stillOf(page, top, c.rows));
        const auto current = signatureOf(stillOf(page, top + c.d, c.rows));
        EXPECT_EQ(LongStitcher::bestScrollOffset(previous, current), c.found);
    }
}

TEST(LongStitcherTest, AFlatColourNeverMatches)
{
    QImage flat(400, 600, QImage::Format_RGB32);
    flat.fill(qRgb(40, 120, 200));
    const auto sig = signatureOf(flat);
    EXPECT_EQ(LongStitcher::bestScrollOffset(sig, sig), std::nullopt);
    EXPECT_TRUE(stitch(flat, {0, 0, 0}, 500).image->isNull());
}

TEST(LongStitcherTest, EqualScoresTakeTheSmallerOffset)
{
    // A page that repeats every 50 rows: a scroll of 60 fits 10, 60, 110 … equally well.
    std::mt19937 random(3);
    std::vector<LongStitcher::SignatureRow> period(50);
    for (auto &row : period) {
        for (auto &sample : row)
            sample = std::uint8_t(random() % 256);
    }
    const auto cut = [&period](int top) {
        LongStitcher::Signature sig;
        for (int y = 0; y < 300; ++y)
            sig.push_back(period[size_t((top + y) % 50)]);
        return sig;
    };
    EXPECT_EQ(LongStitcher::bestScrollOffset(cut(0), cut(60)), 10);
}

TEST(LongStitcherTest, StitchesTheRowsEachStillAdds)
{
    const QImage page = scrollingPage(400, 3000);
    struct Case {
        const char *name;
        std::vector<int> tops;
        int rows;
        QStringList stitched;
        int pageRows; // 0: no result
    };
    const Case cases[] = {
        {"scrolls of every size up to the largest",
         {0, 137, 300, 520, 700, 950},
         300,
         {"long: stitched offset=137 total=437", "long: stitched offset=163 total=600",
          "long: stitched offset=220 total=820", "long: stitched offset=180 total=1000",
          "long: stitched offset=250 total=1250"},
         1250},
        {"scrolls below the least add up", {0, 5, 10}, 300, {"long: stitched offset=10 total=310"}, 310},
        {"an upward scroll is dropped",
         {0, 100, 60, 160},
         300,
         {"long: stitched offset=100 total=400", "long: stitched offset=60 total=460"},
         460},
        {"a scroll too far loses track until the page overlaps again",
         {0, 280, 200},
         300,
         {"long: stitched offset=200 total=500"},
         500},
        {"identical stills", {0, 0, 0}, 300, {}, 0},
        {"the first still alone", {0}, 300, {}, 0},
        {"stills under 49 rows", {0, 10, 20, 30}, 48, {}, 0},
        {"nothing at all", {}, 300, {}, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const Stitched run = stitch(page, c.tops, c.rows);
        EXPECT_EQ(run.stitched, c.stitched);
        ASSERT_TRUE(run.image);
        if (c.pageRows == 0) {
            EXPECT_TRUE(run.image->isNull());
            continue;
        }
        EXPECT_EQ(run.image->format(), QImage::Format_ARGB32_Premultiplied);
        EXPECT_EQ(*run.image, pageRows(page, c.pageRows));
    }
}

// Lines that differ only in a number fit every multiple of the line pitch almost alike; a
// capture of them is the exact page or is refused, never a page with a band of rows left out.
// Varied text under the same scrolling stitches every still.
TEST(LongStitcherTest, NearIdenticalLinesStitchExactlyOrNotAtAll)
{
    constexpr int pitch = 17;
    constexpr int rows = 400;
    const QImage repeated = test::textPage(498, 300, pitch, test::repeatedLine);
    const QImage varied = test::textPage(498, 300, pitch, test::variedLine);
    for (unsigned seed = 1; seed <= 3; ++seed) {
        SCOPED_TRACE(testing::Message() << "seed " << seed);
        const std::vector<int> tops = wheelTops(seed, 24, 5 * pitch, repeated.height() - rows);
        const Stitched near = stitch(repeated, tops, rows);
        ASSERT_TRUE(near.image);
        if (!near.image->isNull()) {
            EXPECT_EQ(*near.image, pageRows(repeated, near.image->height())) << "rows were skipped: " << near.stitched.join(", ").toStdString();
        }
        const Stitched plain = stitch(varied, tops, rows);
        ASSERT_TRUE(plain.image);
        EXPECT_EQ(*plain.image, pageRows(varied, tops.back() + rows));
        EXPECT_FALSE(plain.cutShort);
    }
}

// Varied text followed by lines that repeat: the capture stitches while the varied text is in
// view, then leaves the repeated lines out and says that it ends early.
TEST(LongStitcherTest, ACaptureThatLosesTrackEndsWhereItWasLastSure)
{
    constexpr int pitch = 17;
    const QImage page = test::textPage(498, 120, pitch, [](int n) { return n <= 40 ? test::variedLine(n) : test::repeatedLine(n); });
    const Stitched run = stitch(page, {0, 85, 170, 255, 340, 425, 510, 595, 680, 765, 850, 935, 1020}, 400);
    ASSERT_TRUE(run.image && !run.image->isNull());
    EXPECT_TRUE(run.cutShort);
    EXPECT_LT(run.image->height(), 1420);
    EXPECT_EQ(*run.image, pageRows(page, run.image->height()));
    ASSERT_FALSE(run.stitched.isEmpty());
    EXPECT_TRUE(run.stitched.back().startsWith("long: not stitched: offsets ")) << run.stitched.join(", ").toStdString();
}

TEST(LongStitcherTest, StopsGrowingAtThirtyThousandRows)
{
    const QImage page = scrollingPage(48, 30200);
    // 1000 rows, 36 scrolls of 800 and one of 190: 29990 rows, 10 left below the limit.
    std::vector<int> tops{0};
    for (int i = 0; i < 36; ++i)
        tops.push_back(tops.back() + 800);
    tops.push_back(tops.back() + 190);
    struct Case {
        int last;
        int total;
    };
    for (const Case &c : {Case{10, 30000}, Case{11, 29990}}) {
        SCOPED_TRACE(c.last);
        std::vector<int> run = tops;
        run.push_back(run.back() + c.last);
        const Stitched result = stitch(page, run, 1000);
        EXPECT_EQ(result.stitched.size(), c.total == 30000 ? 38 : 37);
        EXPECT_EQ(result.stitched.back(), QStringLiteral("long: stitched offset=%1 total=%2")
                                              .arg(c.total == 30000 ? c.last : 190)
                                              .arg(c.total));
        ASSERT_TRUE(result.image);
        EXPECT_EQ(result.image->height(), c.total);
        EXPECT_EQ(*result.image, pageRows(page, c.total));
    }
}

TEST(LongStitcherTest, ResetStartsAnEmptyCapture)
{
    const QImage page = scrollingPage(400, 1000);
    test::ManualScheduler scheduler;
    LongStitcher stitcher(scheduler, platform::SerialQueue::Mode::synchronous);
    stitcher.add(stillOf(page, 0, 300));
    stitcher.add(stillOf(page, 100, 300));
    stitcher.reset();
    stitcher.add(stillOf(page, 300, 300));
    stitcher.add(stillOf(page, 400, 300));
    QImage result;
    stitcher.finish([&result](LongStitcher::Result stitched) { result = std::move(stitched.image); });
    EXPECT_TRUE(result.isNull()); // delivered on the main thread's next turn
    scheduler.runPending();
    EXPECT_EQ(result, page.copy(0, 300, 400, 400).convertToFormat(QImage::Format_ARGB32_Premultiplied));
}
