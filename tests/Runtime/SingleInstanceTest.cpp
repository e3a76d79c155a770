#include "Platform/Runtime/SingleInstance.h"
#include "tests/Support/TestHome.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QSignalSpy>
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <thread>

using tavrix::platform::SingleInstance;

namespace {

// The asking side blocks on its socket, so it runs on a thread while this one serves.
bool askFromAnotherThread(const std::function<bool()> &ask)
{
    std::atomic<bool> done{false};
    bool answered = false;
    std::thread asker([&] {
        answered = ask();
        done = true;
    });
    while (!done)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    asker.join();
    QCoreApplication::processEvents();
    return answered;
}

bool activateFromAnotherThread(SingleInstance &second)
{
    return askFromAnotherThread([&] { return second.activateRunningInstance(); });
}

} // namespace

TEST(SingleInstance, TheSecondStartAsksTheFirstToComeForward)
{
    const QString runtime = tavrix::test::TestHome::path();
    SingleInstance first(QStringLiteral("me.melnor.tavrix"), runtime);
    ASSERT_EQ(first.claim(), SingleInstance::Claim::claimed);
    QSignalSpy activations(&first, &SingleInstance::activationRequested);

    SingleInstance second(QStringLiteral("me.melnor.tavrix"), runtime);
    EXPECT_EQ(second.claim(), SingleInstance::Claim::heldElsewhere);
    EXPECT_TRUE(activateFromAnotherThread(second));
    EXPECT_EQ(activations.count(), 1);
}

TEST(SingleInstance, ALockReleasedByAnEndedInstanceCanBeTakenAgain)
{
    const QString runtime = tavrix::test::TestHome::path();
    {
        SingleInstance crashed(QStringLiteral("me.melnor.tavrix"), runtime);
        ASSERT_EQ(crashed.claim(), SingleInstance::Claim::claimed);
    }
    SingleInstance next(QStringLiteral("me.melnor.tavrix"), runtime);
    EXPECT_EQ(next.claim(), SingleInstance::Claim::claimed);
    EXPECT_EQ(QFileInfo(runtime + "/me.melnor.tavrix.lock").permissions() & (QFile::ReadGroup | QFile::ReadOther), 0);
}

TEST(SingleInstance, AskingWithNobodyRunningFails)
{
    SingleInstance lonely(QStringLiteral("me.melnor.tavrix"), tavrix::test::TestHome::path());
    EXPECT_FALSE(lonely.activateRunningInstance());
}

// A lock that cannot be made is no other instance: the start must fail, saying why.
TEST(SingleInstance, ALockThatCannotBeCreatedFailsWithItsReason)
{
    const QString runtime = tavrix::test::TestHome::path();
    struct Case {
        QString folder;
        QString reason;
    };
    ASSERT_TRUE(QDir(runtime).mkpath("blocked/me.melnor.tavrix.lock")) << "a folder where the lock file goes";
    const Case cases[] = {
        {runtime + "/missing", "cannot create the single-instance lock in " + runtime + "/missing: No such file or directory"},
        {runtime + "/blocked", "cannot create the single-instance lock in " + runtime + "/blocked: Is a directory"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.folder.toStdString());
        SingleInstance instance(QStringLiteral("me.melnor.tavrix"), c.folder);
        EXPECT_EQ(instance.claim(), SingleInstance::Claim::failed);
        EXPECT_EQ(instance.failureReason(), c.reason);
    }
}

TEST(SingleInstance, ASecondStartHandsOverOnlyACallbackOfOurScheme)
{
    const QString runtime = tavrix::test::TestHome::path();
    SingleInstance first(QStringLiteral("me.melnor.tavrix"), runtime);
    first.setForwardedScheme(QStringLiteral("me.melnor.tavrix"));
    ASSERT_EQ(first.claim(), SingleInstance::Claim::claimed);
    QSignalSpy received(&first, &SingleInstance::urlReceived);
    SingleInstance second(QStringLiteral("me.melnor.tavrix"), runtime);
    ASSERT_EQ(second.claim(), SingleInstance::Claim::heldElsewhere);

    const QString valid = "me.melnor.tavrix:/oauth2redirect/corvath?code=C&state=S";
    const QString longest = "me.melnor.tavrix:/" + QString(SingleInstance::maxURLBytes - 18, 'a');
    const struct {
        QString url;
        bool taken;
    } cases[] = {
        {valid, true},
        {longest, true},
        {longest + "a", false},
        {"ME.melnor.tavrix:/oauth2redirect/corvath?code=C&state=S", false},
        {"https://evil.example/?me.melnor.tavrix:", false},
        {"me.melnor.tavrix-other:/x", false},
        {"me.melnor.tavrix:/a\nactivate", false},
        {"me.melnor.tavrix:/a\rb", false},
        {"me.melnor.tavrix:/a\tb", false},
        {"me.melnor.tavrix:/a\x7f" "b", false},
    };
    for (const auto &c : cases) {
        received.clear();
        EXPECT_EQ(askFromAnotherThread([&] { return second.forwardURL(c.url); }), c.taken) << c.url.left(60).toStdString();
        ASSERT_EQ(received.count(), c.taken ? 1 : 0) << c.url.left(60).toStdString();
        if (c.taken) {
            EXPECT_EQ(received.front().front().toString(), c.url);
        }
    }
}

// The lock is ours but later starts cannot reach us: the start says so, and so does the asker.
TEST(SingleInstance, ASocketThatCannotBeMadeIsReportedAndAskingThenFailsWithItsReason)
{
    const QString runtime = tavrix::test::TestHome::path() + "/" + QString(110, 'r') + " too long for a socket address";
    ASSERT_TRUE(QDir().mkpath(runtime));
    SingleInstance first(QStringLiteral("me.melnor.tavrix"), runtime);
    EXPECT_EQ(first.claim(), SingleInstance::Claim::claimedDeaf);
    const QString socket = runtime + "/me.melnor.tavrix.socket";
    EXPECT_TRUE(first.failureReason().startsWith("cannot listen for later starts at " + socket + ": "))
        << first.failureReason().toStdString();

    SingleInstance second(QStringLiteral("me.melnor.tavrix"), runtime);
    ASSERT_EQ(second.claim(), SingleInstance::Claim::heldElsewhere);
    EXPECT_FALSE(second.activateRunningInstance());
    EXPECT_TRUE(second.failureReason().startsWith("the running instance could not be reached at " + socket + ": "))
        << second.failureReason().toStdString();
    second.setForwardedScheme(QStringLiteral("me.melnor.tavrix"));
    EXPECT_FALSE(second.forwardURL(QStringLiteral("me.melnor.tavrix:/oauth2redirect/corvath?code=C")));
}
