#include "Platform/Desktop/LogindSystemWake.h"
#include "tests/Support/PrivateBus.h"

#include <QDBusMessage>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

using tavrix::platform::LogindSystemWake;
using tavrix::test::PrivateBus;

namespace {

void announce(QDBusConnection &from, bool sleeping)
{
    QDBusMessage signal = QDBusMessage::createSignal(QStringLiteral("/org/freedesktop/login1"), QStringLiteral("org.freedesktop.login1.Manager"),
                                                     QStringLiteral("PrepareForSleep"));
    signal << sleeping;
    ASSERT_TRUE(from.send(signal));
}

} // namespace

TEST(LogindSystemWake, OnlyLogindsEndOfSleepCountsAsAWakeUp)
{
    PrivateBus bus;
    QDBusConnection logind = bus.connect();
    QDBusConnection stranger = bus.connect();
    LogindSystemWake wake(bus.connect());
    QSignalSpy woke(&wake, &LogindSystemWake::woke);
    ASSERT_TRUE(logind.registerService(QStringLiteral("org.freedesktop.login1")));
    QTest::qWait(50);

    announce(stranger, false); // not logind
    announce(logind, true);    // going to sleep
    announce(logind, false);
    ASSERT_TRUE(QTest::qWaitFor([&] { return woke.count() > 0; }, 5000));
    QTest::qWait(100);
    EXPECT_EQ(woke.count(), 1);
}
