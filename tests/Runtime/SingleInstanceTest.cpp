#include "Platform/Runtime/SingleInstance.h"
#include "tests/Support/TestHome.h"

#include <QCoreApplication>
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
    ASSERT_TRUE(first.claim());
    QSignalSpy activations(&first, &SingleInstance::activationRequested);

    SingleInstance second(QStringLiteral("me.melnor.tavrix"), runtime);
    EXPECT_FALSE(second.claim());
    EXPECT_TRUE(activateFromAnotherThread(second));
    EXPECT_EQ(activations.count(), 1);
}

TEST(SingleInstance, ALockReleasedByAnEndedInstanceCanBeTakenAgain)
{
    const QString runtime = tavrix::test::TestHome::path();
    {
        SingleInstance crashed(QStringLiteral("me.melnor.tavrix"), runtime);
        ASSERT_TRUE(crashed.claim());
    }
    SingleInstance next(QStringLiteral("me.melnor.tavrix"), runtime);
    EXPECT_TRUE(next.claim());
    EXPECT_EQ(QFileInfo(runtime + "/me.melnor.tavrix.lock").permissions() & (QFile::ReadGroup | QFile::ReadOther), 0);
}

TEST(SingleInstance, AskingWithNobodyRunningFails)
{
    SingleInstance lonely(QStringLiteral("me.melnor.tavrix"), tavrix::test::TestHome::path());
    EXPECT_FALSE(lonely.activateRunningInstance());
}
