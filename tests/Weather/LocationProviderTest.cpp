#include "DAVev/Core/PermissionUI.h"
#include "DAVev/Weather/LocationProvider.h"
#include "tests/Support/FakeApplicationActivation.h"
#include "tests/Support/FakePositionSource.h"
#include "tests/Support/LogCapture.h"
#include "tests/Support/ManualScheduler.h"

#include <gtest/gtest.h>

#include <tuple>

using namespace tavrix;
using platform::AuthorizationStatus;
using platform::GeoCoordinate;

namespace {

struct Answers {
    std::vector<LocateResult> received;
    LocationProvider::Completion completion()
    {
        return [this](const LocateResult &result) { received.push_back(result); };
    }
};

// The gate's two buttons, as the user will press one of them.
struct FakeGate {
    int shown = 0;
    LocationProvider::Action proceed;
    LocationProvider::Action cancel;
    LocationProvider::Preprompt preprompt()
    {
        return [this](LocationProvider::Action onProceed, LocationProvider::Action onCancel) {
            ++shown;
            proceed = std::move(onProceed);
            cancel = std::move(onCancel);
        };
    }
};

class LocationProviderTest : public ::testing::Test {
protected:
    test::ManualScheduler scheduler;
    test::FakePositionSource source{scheduler};
    test::FakeApplicationActivation activation;
    PermissionUI permissionUI{scheduler, activation};
    FakeGate gate;
    LocationProvider provider{source, scheduler, permissionUI, gate.preprompt()};
    Answers answers;
    test::LogCapture log;
};

bool isLocatedAt(const LocateResult &result, GeoCoordinate coordinate)
{
    return result.kind == LocateResult::Kind::located && result.coordinate == coordinate && !result.name;
}

} // namespace

TEST_F(LocationProviderTest, RefusedOrMissingServiceAnswersAtOnceEachInItsOwnWay)
{
    for (const auto &[status, number, kind] : {std::tuple{AuthorizationStatus::denied, 2, LocateResult::Kind::denied},
                                               std::tuple{AuthorizationStatus::restricted, 1, LocateResult::Kind::noService}}) {
        source.currentStatus = status;
        Answers local;
        provider.locate(local.completion());
        ASSERT_EQ(local.received.size(), 1u) << "before locate returns";
        EXPECT_EQ(local.received.front().kind, kind);
        EXPECT_EQ(log.events().back(), QStringLiteral("weather: locate auth=%1").arg(number));
    }
    EXPECT_EQ(source.requests, 0);
    EXPECT_EQ(gate.shown, 0);
    EXPECT_EQ(scheduler.pendingCount(), 0u);
}

TEST_F(LocationProviderTest, AFixWithinTwelveSecondsIsTheAnswer)
{
    provider.locate(answers.completion());
    EXPECT_EQ(log.events(), QStringList{"weather: locate auth=3"});
    EXPECT_EQ(source.requests, 1);
    scheduler.advance(11.9);
    source.deliver({31.2304, 121.4737});
    EXPECT_TRUE(answers.received.empty()) << "handled on the next turn";
    scheduler.runPending();
    ASSERT_EQ(answers.received.size(), 1u);
    EXPECT_TRUE(isLocatedAt(answers.received.front(), {31.2304, 121.4737}));
    scheduler.advance(60);
    EXPECT_EQ(answers.received.size(), 1u) << "the watchdog went with the answer";
    EXPECT_TRUE(log.errors().isEmpty());
}

TEST_F(LocationProviderTest, NoFixInTwelveSecondsIsUnavailableAndALateFixChangesNothing)
{
    provider.locate(answers.completion());
    scheduler.advance(11.99);
    EXPECT_TRUE(answers.received.empty());
    scheduler.advance(0.01);
    ASSERT_EQ(answers.received.size(), 1u);
    EXPECT_EQ(answers.received.front().kind, LocateResult::Kind::unavailable);
    EXPECT_EQ(log.errors(), QStringList{"weather: location timed out (no fix in 12s)"});
    source.deliver({1, 2});
    scheduler.runPending();
    EXPECT_EQ(answers.received.size(), 1u);
}

TEST_F(LocationProviderTest, SeveralFixesInOneTurnAnswerWithTheLast)
{
    provider.locate(answers.completion());
    source.deliver({1, 1});
    source.deliver({2, 2});
    source.deliver({3, 3});
    scheduler.runPending();
    ASSERT_EQ(answers.received.size(), 1u);
    EXPECT_TRUE(isLocatedAt(answers.received.front(), {3, 3}));
}

TEST_F(LocationProviderTest, AFailureOrARefusalEndsTheRequest)
{
    provider.locate(answers.completion());
    source.fail("no wifi networks");
    scheduler.runPending();
    ASSERT_EQ(answers.received.size(), 1u);
    EXPECT_EQ(answers.received.back().kind, LocateResult::Kind::unavailable);
    EXPECT_EQ(log.errors(), QStringList{"weather: location error: no wifi networks"});

    provider.locate(answers.completion());
    source.refuse();
    scheduler.runPending();
    ASSERT_EQ(answers.received.size(), 2u) << "one answer for the refusal";
    EXPECT_EQ(answers.received.back().kind, LocateResult::Kind::denied);
    provider.locate(answers.completion());
    EXPECT_EQ(answers.received.back().kind, LocateResult::Kind::denied) << "refused for the rest of the run";
}

TEST_F(LocationProviderTest, ANewRequestReplacesTheOldAndRestartsTheWatchdog)
{
    Answers first;
    provider.locate(first.completion());
    scheduler.advance(8);
    provider.locate(answers.completion());
    EXPECT_EQ(source.requests, 2);
    scheduler.advance(8);
    EXPECT_TRUE(answers.received.empty()) << "16 s after the first, 8 after the second";
    source.deliver({5, 6});
    scheduler.runPending();
    EXPECT_TRUE(first.received.empty());
    ASSERT_EQ(answers.received.size(), 1u);
    EXPECT_TRUE(isLocatedAt(answers.received.front(), {5, 6}));
}

TEST_F(LocationProviderTest, NotDeterminedAsksThroughTheGateAndThenTheSystem)
{
    source.currentStatus = AuthorizationStatus::notDetermined;
    provider.locate(answers.completion());
    EXPECT_EQ(log.events(), QStringList{"weather: locate auth=0"});
    ASSERT_EQ(gate.shown, 1);
    scheduler.advance(100);
    EXPECT_TRUE(answers.received.empty()) << "no watchdog while the gate waits";
    EXPECT_EQ(source.authorizationRequests, 0);

    gate.proceed();
    EXPECT_EQ(source.authorizationRequests, 1);
    EXPECT_EQ(permissionUI.depth(), 1);
    scheduler.advance(5);
    source.announce(AuthorizationStatus::authorized);
    scheduler.runPending();
    EXPECT_EQ(source.requests, 1) << "the fix is asked at once";
    EXPECT_EQ(permissionUI.depth(), 0);
    scheduler.advance(6.9);
    EXPECT_TRUE(answers.received.empty());
    scheduler.advance(0.1);
    ASSERT_EQ(answers.received.size(), 1u) << "within the 7 s left";
    EXPECT_EQ(answers.received.front().kind, LocateResult::Kind::unavailable);
}

TEST_F(LocationProviderTest, AnUnansweredPermissionQuestionIsDeniedAndGivesThePromptBack)
{
    source.currentStatus = AuthorizationStatus::notDetermined;
    provider.locate(answers.completion());
    gate.proceed();
    scheduler.runPending(); // the source announces "not determined" again: nothing happens
    EXPECT_EQ(permissionUI.depth(), 1);
    scheduler.advance(12);
    ASSERT_EQ(answers.received.size(), 1u);
    EXPECT_EQ(answers.received.front().kind, LocateResult::Kind::denied);
    EXPECT_EQ(permissionUI.depth(), 0);
    EXPECT_EQ(log.errors(), QStringList{"weather: location permission unresolved in 12s (accessory-app prompt?) → guide to Settings"});
    EXPECT_EQ(source.requests, 0);
}

TEST_F(LocationProviderTest, ARefusedPromptOrACancelledGateEndsWithoutAFix)
{
    source.currentStatus = AuthorizationStatus::notDetermined;
    provider.locate(answers.completion());
    gate.proceed();
    source.announce(AuthorizationStatus::denied);
    scheduler.runPending();
    ASSERT_EQ(answers.received.size(), 1u);
    EXPECT_EQ(answers.received.back().kind, LocateResult::Kind::denied);
    EXPECT_EQ(permissionUI.depth(), 0);

    source.currentStatus = AuthorizationStatus::notDetermined;
    provider.locate(answers.completion());
    gate.cancel();
    ASSERT_EQ(answers.received.size(), 2u);
    EXPECT_EQ(answers.received.back().kind, LocateResult::Kind::unavailable);
    EXPECT_EQ(source.authorizationRequests, 1) << "no system prompt after a cancelled gate";
    EXPECT_EQ(source.requests, 0);
}

TEST_F(LocationProviderTest, WithoutAGateTheSystemIsAskedDirectly)
{
    source.currentStatus = AuthorizationStatus::notDetermined;
    LocationProvider ungated(source, scheduler, permissionUI, [](LocationProvider::Action proceed, LocationProvider::Action) { proceed(); });
    ungated.locate(answers.completion());
    EXPECT_EQ(source.authorizationRequests, 1);
    EXPECT_EQ(permissionUI.depth(), 1);
    source.announce(AuthorizationStatus::authorized);
    source.deliver({7, 8});
    scheduler.runPending();
    ASSERT_EQ(answers.received.size(), 1u);
    EXPECT_TRUE(isLocatedAt(answers.received.front(), {7, 8}));
}
