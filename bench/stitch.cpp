// The scrolling-capture stitcher on a 1440-pixel page of about 20 000 rows, cut into 1440 × 900
// stills at offsets that advance 90–300 rows: for 10, 30 and 60 stills, the time of adding them
// all and composing the result on the stitcher's own queue, median of 7 runs. Prints frame pairs
// per second and milliseconds per still, and checks the result against the page's rows.
// No program on this platform stitches, so there is no anchor.
#include "DAVev/Screenshot/LongStitcher.h"
#include "Platform/Runtime/QtScheduler.h"
#include "tests/Screenshot/ScrollingPage.h"

#include <QEventLoop>
#include <QGuiApplication>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <random>
#include <vector>

namespace {

constexpr int runs = 7;
constexpr int stillRows = 900;

struct Outcome {
    double milliseconds;
    bool matches;
};

Outcome stitchOnce(const QImage &page, const std::vector<int> &tops, tavrix::platform::Scheduler &scheduler)
{
    std::vector<QImage> stills;
    for (int top : tops)
        stills.push_back(tavrix::test::stillOf(page, top, stillRows));
    tavrix::LongStitcher stitcher(scheduler);
    QEventLoop loop;
    QImage result;
    const auto start = std::chrono::steady_clock::now();
    for (const QImage &still : stills)
        stitcher.add(still);
    stitcher.finish([&](tavrix::LongStitcher::Result stitched) {
        result = std::move(stitched.image);
        loop.quit();
    });
    loop.exec();
    const auto end = std::chrono::steady_clock::now();
    const int rows = tops.back() + stillRows;
    const QImage expected = page.copy(0, 0, page.width(), rows).convertToFormat(QImage::Format_ARGB32_Premultiplied);
    return {std::chrono::duration<double, std::milli>(end - start).count(), result == expected};
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication application(argc, argv);
    tavrix::platform::QtScheduler scheduler;
    const QImage page = tavrix::test::scrollingPage(1440, 20000);
    std::mt19937 random(11);
    std::vector<int> allTops{0};
    while (allTops.size() < 60)
        allTops.push_back(allTops.back() + 90 + int(random() % 211));
    std::printf("stills  median ms  pairs/s  ms/still  result\n");
    bool allMatch = true;
    for (int count : {10, 30, 60}) {
        const std::vector<int> tops(allTops.begin(), allTops.begin() + count);
        std::vector<double> times;
        bool matches = true;
        for (int run = 0; run < runs; ++run) {
            const Outcome outcome = stitchOnce(page, tops, scheduler);
            times.push_back(outcome.milliseconds);
            matches = matches && outcome.matches;
        }
        std::nth_element(times.begin(), times.begin() + runs / 2, times.end());
        const double median = times[runs / 2];
        std::printf("%6d  %9.1f  %7.1f  %8.2f  %s\n", count, median, (count - 1) * 1000.0 / median, median / count,
                    matches ? "equals the page" : "DIFFERS from the page");
        allMatch = allMatch && matches;
    }
    return allMatch ? 0 : 1;
}
