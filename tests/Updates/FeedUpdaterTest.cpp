#include "Platform/Updates/FeedUpdater.h"
#include "Platform/Updates/VersionComparator.h"
#include "tests/Support/FakeHttpTransport.h"

#include <gtest/gtest.h>

using tavrix::platform::FeedUpdater;
using tavrix::platform::HttpError;
using tavrix::platform::UpdateInfo;
using tavrix::platform::UpdaterDelegate;
using tavrix::platform::VersionComparator;
using tavrix::test::FakeHttpTransport;

TEST(VersionComparator, OrdersNumerically)
{
    struct Case {
        const char *left, *right;
        int order;
    };
    for (const Case &c : {Case{"1.10", "1.9", 1}, Case{"1.2", "1.2.0", 0}, Case{"0.9.9", "1.0", -1},
                          Case{"2", "10", -1}, Case{" 1.0 ", "1.0", 0}, Case{"1.x", "1.0", 0}})
        EXPECT_EQ(VersionComparator::compare(c.left, c.right), c.order) << c.left << " vs " << c.right;
}

TEST(FeedUpdater, EvaluatesTheFeedAgainstTheRunningVersion)
{
    struct Case {
        const char *feed;
        bool found;
    };
    const Case cases[] = {
        {R"({"version":"1.1.0","url":"https://melnor.me/d"})", true},
        {R"({"version":"1.0.0","url":"https://melnor.me/d"})", false},
        {R"({"version":"1.0.0","build":"8","url":"https://melnor.me/d"})", true},
        {R"({"version":"1.0.0","build":"7","url":"https://melnor.me/d"})", false},
        {R"({"version":"0.9","url":"https://melnor.me/d"})", false},
    };
    for (const Case &c : cases) {
        const auto outcome = FeedUpdater::evaluate(c.feed, "1.0.0", "7");
        ASSERT_TRUE(std::holds_alternative<std::optional<UpdateInfo>>(outcome)) << c.feed;
        EXPECT_EQ(std::get<std::optional<UpdateInfo>>(outcome).has_value(), c.found) << c.feed;
    }
    for (const char *invalid : {"", "[]", R"({"url":"https://x"})", R"({"version":"2","url":"http://plain"})",
                                R"x({"version":"2","url":"javascript:alert(1)"})x"})
        EXPECT_TRUE(std::holds_alternative<QString>(FeedUpdater::evaluate(invalid, "1.0.0", "7"))) << invalid;
}

namespace {

struct Reports {
    int found = 0, none = 0, failed = 0, presented = 0;
    QString error;
};

std::unique_ptr<FeedUpdater> makeUpdater(FakeHttpTransport &transport, Reports &reports)
{
    UpdaterDelegate delegate{[&](const UpdateInfo &) { ++reports.found; }, [&] { ++reports.none; },
                             [&](const QString &error) {
                                 ++reports.failed;
                                 reports.error = error;
                             }};
    return std::make_unique<FeedUpdater>(transport, QUrl("https://melnor.me/tavrix/feed.json"), "1.0.0", "1", delegate,
                                         [&](const UpdateInfo &) { ++reports.presented; });
}

} // namespace

TEST(FeedUpdater, ReportsEachOutcomeAndPresentsOnlyInteractiveFinds)
{
    FakeHttpTransport transport(
        [](const auto &) { return FakeHttpTransport::ok(R"({"version":"2.0","url":"https://melnor.me/d"})"); });
    Reports reports;
    auto updater = makeUpdater(transport, reports);
    updater->checkForUpdateInformation();
    EXPECT_EQ(reports.found, 1);
    EXPECT_EQ(reports.presented, 0);
    updater->checkForUpdates();
    EXPECT_EQ(reports.found, 2);
    EXPECT_EQ(reports.presented, 1);
    ASSERT_EQ(transport.requests().size(), 2u);
    EXPECT_EQ(transport.requests().front().url, QUrl("https://melnor.me/tavrix/feed.json"));

    transport.setHandler([](const auto &) { return FakeHttpTransport::ok(R"({"version":"1.0.0","url":"https://melnor.me/d"})"); });
    updater->checkForUpdates();
    EXPECT_EQ(reports.none, 1);
    EXPECT_EQ(reports.presented, 1);
}

TEST(FeedUpdater, NetworkErrorsAndBadAnswersAbortTheCheck)
{
    FakeHttpTransport transport;
    Reports reports;
    auto updater = makeUpdater(transport, reports);
    transport.setHandler([](const auto &) { return HttpError{HttpError::Kind::timedOut, "The request timed out."}; });
    updater->checkForUpdateInformation();
    EXPECT_EQ(reports.error, "The request timed out.");
    transport.setHandler([](const auto &) { return FakeHttpTransport::ok("gone", 503); });
    updater->checkForUpdateInformation();
    EXPECT_TRUE(reports.error.contains("503"));
    transport.setHandler([](const auto &) { return FakeHttpTransport::ok("not json"); });
    updater->checkForUpdateInformation();
    EXPECT_EQ(reports.failed, 3);
    EXPECT_EQ(reports.found + reports.none, 0);
}
