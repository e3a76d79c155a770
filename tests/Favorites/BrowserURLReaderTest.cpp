#include "DAVev/Favorites/BrowserURLReader.h"
#include "Platform/Accessibility/AtspiBrowserPages.h"
#include "tests/Support/BrowserShapes.h"
#include "tests/Support/FakeAccessibleTree.h"
#include "tests/Support/FakeBrowserPages.h"
#include "tests/Support/FakeWindowSystem.h"
#include "tests/Support/LogCapture.h"
#include "tests/Support/ManualScheduler.h"
#include "tests/Support/QtPrinters.h"

#include <gtest/gtest.h>

using namespace tavrix;
using PageAnswer = platform::BrowserPageAnswer;
using PageReadResult = BrowserURLReader::Result;

namespace {

class BrowserURLReaderTest : public ::testing::Test {
protected:
    void start(const std::optional<QString> &identifier, qint64 pid = 42)
    {
        reader.read(identifier, pid, [this](PageReadResult result) { results.push_back(result); });
    }

    test::ManualScheduler scheduler;
    test::FakeBrowserPages pages;
    BrowserURLReader reader{pages, scheduler};
    std::vector<PageReadResult> results;
    test::LogCapture log;
};

TEST(BrowserURLReaderTable, IdentifiersMatchExactlyAndNameTheProduct)
{
    const struct {
        const char *identifier;
        std::optional<QString> product;
    } cases[] = {
        {"Google-chrome", QString("Google Chrome")},
        {"google-Chrome", std::nullopt},
        {"google-chrome-beta", QString("Google Chrome Beta")},
        {"org.mozilla.firefox", QString("Firefox")},
        {"firefox-esr", QString("Firefox")},
        {"Firefox", std::nullopt},
        {"Chromium", QString("Chromium")},
        {"Microsoft-edge-dev", QString("Microsoft Edge Dev")},
        {"safari", std::nullopt},
    };
    for (const auto &entry : cases) {
        EXPECT_EQ(BrowserURLReader::productName(entry.identifier), entry.product) << entry.identifier;
        EXPECT_EQ(BrowserURLReader::isSupported(QString(entry.identifier)), entry.product.has_value()) << entry.identifier;
    }
    EXPECT_FALSE(BrowserURLReader::isSupported(std::nullopt));
}

TEST_F(BrowserURLReaderTest, AnUnsupportedBrowserCompletesAtOnceWithoutAsking)
{
    start(QString("gedit"));
    start(std::nullopt);
    EXPECT_EQ(results, (std::vector<PageReadResult>{BrowserURLReader::Unavailable::noPage, BrowserURLReader::Unavailable::noPage}));
    EXPECT_TRUE(pages.reads.empty());
    EXPECT_EQ(scheduler.pendingCount(), 0u);
}

TEST_F(BrowserURLReaderTest, TheAddressIsTrimmedAndTheTitleKept)
{
    const struct {
        PageAnswer answer;
        PageReadResult result;
        QStringList errors;
    } cases[] = {
        {{PageAnswer::Kind::page, "  https://a.example/x \n", " Title\nline ", {}, false}, BrowserURLReader::Page{"https://a.example/x", " Title\nline "}, {}},
        {{PageAnswer::Kind::page, "  ", "T", {}, false}, BrowserURLReader::Unavailable::noPage, {}},
        {{PageAnswer::Kind::noPage, {}, {}, {}, false}, BrowserURLReader::Unavailable::noPage, {}},
        {{PageAnswer::Kind::notOnBus, {}, {}, {}, true}, BrowserURLReader::Unavailable::accessibilityOff,
         {"bookmark: read Firefox: not on the accessibility bus (desktop accessibility off?)"}},
        {{PageAnswer::Kind::busUnavailable, {}, {}, "no org.a11y.Bus", false}, BrowserURLReader::Unavailable::noPage,
         {"bookmark: read Firefox: accessibility bus unavailable: no org.a11y.Bus"}},
        {{PageAnswer::Kind::failed, {}, {}, "org.freedesktop.DBus.Error.UnknownMethod", false}, BrowserURLReader::Unavailable::noPage,
         {"bookmark: read Firefox failed: org.freedesktop.DBus.Error.UnknownMethod"}},
    };
    for (const auto &entry : cases) {
        results.clear();
        log.clear();
        start(QString("firefox"), 7);
        ASSERT_FALSE(pages.reads.empty());
        EXPECT_EQ(pages.reads.back().pid, 7);
        pages.reads.back().done(entry.answer);
        ASSERT_EQ(results.size(), 1u);
        EXPECT_EQ(results.front(), entry.result);
        EXPECT_EQ(log.errors(), entry.errors);
        EXPECT_EQ(scheduler.pendingCount(), 0u);
    }
}

TEST_F(BrowserURLReaderTest, NoAnswerEndsAtEightSecondsOnceAndALateAnswerIsIgnored)
{
    start(QString("Google-chrome-unstable"));
    scheduler.advance(7.9);
    EXPECT_TRUE(results.empty());
    scheduler.advance(0.1);
    EXPECT_EQ(results, std::vector<PageReadResult>{BrowserURLReader::Unavailable::noPage});
    EXPECT_EQ(log.errors(),
              QStringList{QString::fromUtf8("bookmark: read Google Chrome Unstable: timed out after 8s \u2014 no answer on the accessibility bus")});
    pages.reads.front().done({PageAnswer::Kind::page, "https://late.example", "Late", {}, false});
    scheduler.advance(10);
    EXPECT_EQ(results.size(), 1u);
    EXPECT_EQ(log.errors().size(), 1);
    EXPECT_EQ(scheduler.pendingCount(), 0u);
}

// The reader over the accessibility tree as the application wires it.
TEST(BrowserURLReaderOverTheTree, APageIsReadAndWhatIsMissingLogsOnlyWhenTheBusIsMissing)
{
    using Browser = test::BrowserShapes::Browser;
    const QString frameName = test::BrowserShapes::frameName(Browser::firefox, "Page");
    const struct {
        const char *situation;
        bool launcher;
        bool shown;
        PageReadResult result;
        QStringList errors;
    } cases[] = {
        {"page", true, true, BrowserURLReader::Page{"https://a.example/?q=1", "Page"}, {}},
        {"no document shown", true, false, BrowserURLReader::Unavailable::noPage, {}},
        {"no org.a11y.Bus", false, true, BrowserURLReader::Unavailable::noPage,
         {"bookmark: read Firefox: accessibility bus unavailable: org.freedesktop.DBus.Error.ServiceUnknown"}},
    };
    for (const auto &entry : cases) {
        test::FakeAccessibleTree tree;
        if (!entry.launcher)
            tree.busStatus = std::nullopt;
        test::BrowserShapes::addWindow(tree, test::BrowserShapes::addApplication(tree, 42, Browser::firefox), Browser::firefox, frameName,
                                       {{"https://a.example/?q=1", "Page", entry.shown}});
        test::FakeWindowSystem windows;
        windows.windows[5] = {.pid = 42, .title = frameName};
        windows.focused = 5;
        test::ManualScheduler scheduler;
        platform::AtspiBrowserPages pages(tree, windows, scheduler, platform::SerialQueue::Mode::synchronous);
        BrowserURLReader reader(pages, scheduler);
        test::LogCapture log;
        std::vector<PageReadResult> results;
        reader.read(QString("firefox-esr"), 42, [&](PageReadResult result) { results.push_back(result); });
        scheduler.runPending();
        EXPECT_EQ(results, std::vector<PageReadResult>{entry.result}) << entry.situation;
        EXPECT_EQ(log.errors(), entry.errors) << entry.situation;
        EXPECT_EQ(scheduler.pendingCount(), 0u) << entry.situation;
    }
}

} // namespace
