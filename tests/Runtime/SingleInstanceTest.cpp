#include "Platform/Runtime/SingleInstance.h"
#include "tests/Support/TestHome.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QSignalSpy>
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using tavrix::platform::SingleInstance;

namespace {

// The asking side blocks on its socket, so it runs on a thread while this one serves.
bool activateFromAnotherThread(SingleInstance &second)
{
    std::atomic<bool> done{false};
    bool answered = false;
    std::thread asker([&] {
        answered = second.activateRunningInstance();
        done = true;
    });
    while (!done)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    asker.join();
    return answered;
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
