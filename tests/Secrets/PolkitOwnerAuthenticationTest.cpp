#include "Platform/Secrets/PolkitOwnerAuthentication.h"
#include "tests/Support/FakePolkitAuthority.h"
#include "tests/Support/ManualScheduler.h"
#include "tests/Support/PrivateBus.h"
#include "tests/Support/WaitForTask.h"

#include <QTest>

#include <gtest/gtest.h>

using namespace tavrix;
using platform::OwnerAuthentication;
using platform::PolkitOwnerAuthentication;
using test::FakePolkitAuthority;
using Answer = FakePolkitAuthority::Answer;

namespace {

struct PolkitFixture {
    test::PrivateBus bus;
    FakePolkitAuthority authority{bus.connect()};
    QDBusConnection client = bus.connect();
    test::ManualScheduler scheduler;
    PolkitOwnerAuthentication owner{client, scheduler};
};

} // namespace

TEST(PolkitOwnerAuthentication, AsksForOurOwnBusNameAndTheUnlockAction)
{
    PolkitFixture f;
    EXPECT_TRUE(test::waitFor(f.owner.canEvaluate()));
    EXPECT_EQ(test::waitFor(f.owner.authenticate("why")), OwnerAuthentication::Outcome::authenticated);
    ASSERT_EQ(f.authority.checks.size(), 2u);
    for (const auto &check : f.authority.checks) {
        EXPECT_EQ(check.subjectKind, "system-bus-name");
        EXPECT_EQ(check.subjectName, f.client.baseService());
        EXPECT_EQ(check.action, "me.melnor.tavrix.authenticator.unlock");
        EXPECT_FALSE(check.cancellationId.isEmpty());
    }
    EXPECT_EQ(f.authority.checks[0].flags, 0u) << "the availability check never prompts";
    EXPECT_EQ(f.authority.checks[1].flags, 1u);
    EXPECT_NE(f.authority.checks[0].cancellationId, f.authority.checks[1].cancellationId);
}

TEST(PolkitOwnerAuthentication, TurnsEachAnswerIntoAnOutcome)
{
    struct Case {
        Answer quiet;
        Answer interactive;
        bool canEvaluate;
        OwnerAuthentication::Outcome outcome;
    };
    using Outcome = OwnerAuthentication::Outcome;
    const Case cases[] = {
        {Answer::challenge, Answer::authorized, true, Outcome::authenticated},
        {Answer::authorized, Answer::authorized, true, Outcome::authenticated},
        {Answer::challenge, Answer::dismissed, true, Outcome::refused},
        {Answer::notAuthorized, Answer::notAuthorized, false, Outcome::refused},
        {Answer::challenge, Answer::challenge, true, Outcome::noAgent},
        {Answer::unknownAction, Answer::unknownAction, false, Outcome::refused},
    };
    for (const Case &c : cases) {
        PolkitFixture f;
        f.authority.quietAnswer = c.quiet;
        f.authority.interactiveAnswer = c.interactive;
        EXPECT_EQ(test::waitFor(f.owner.canEvaluate()), c.canEvaluate);
        EXPECT_EQ(test::waitFor(f.owner.authenticate("why")), c.outcome);
    }
}

TEST(PolkitOwnerAuthentication, NoSystemBusMeansNoLock)
{
    test::ManualScheduler scheduler;
    PolkitOwnerAuthentication owner(QDBusConnection(QStringLiteral("tavrix-never-connected")), scheduler);
    EXPECT_FALSE(test::waitFor(owner.canEvaluate()));
}

TEST(PolkitOwnerAuthentication, ADialogLeftOpenFiveMinutesIsCancelled)
{
    PolkitFixture f;
    f.authority.interactiveAnswer = Answer::silent;
    std::optional<OwnerAuthentication::Outcome> outcome;
    auto wait = [&]() -> QCoro::Task<void> { outcome = co_await f.owner.authenticate("why"); };
    wait();
    ASSERT_TRUE(QTest::qWaitFor([&] { return f.authority.checks.size() == 1; }, 10000));
    f.scheduler.advance(PolkitOwnerAuthentication::promptLimit - 1);
    EXPECT_FALSE(outcome) << "a slow typist is not cut off";
    f.scheduler.advance(1);
    ASSERT_TRUE(outcome);
    EXPECT_EQ(*outcome, OwnerAuthentication::Outcome::refused);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !f.authority.cancelled.isEmpty(); }, 10000));
    EXPECT_EQ(f.authority.cancelled, QStringList{f.authority.checks[0].cancellationId});
}
