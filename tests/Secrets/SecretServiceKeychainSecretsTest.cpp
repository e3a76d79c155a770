#include "Platform/Secrets/SecretServiceKeychain.h"
#include "tests/Support/ManualScheduler.h"
#include "tests/Support/PrivateBus.h"
#include "tests/Support/TestHome.h"
#include "tests/Support/WaitForTask.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVirtualObject>
#include <QDirIterator>
#include <QFile>
#include <QTest>

#include <gtest/gtest.h>

using tavrix::platform::Keychain;
using tavrix::platform::SecretServiceKeychain;
using tavrix::test::ManualScheduler;
using tavrix::test::PrivateBus;
using Place = Keychain::Place;

namespace {

const QString service = QStringLiteral("me.melnor.tavrix.test");

// Points this process at another session bus. Each test runs in a process of its own, so the
// bus libsecret connects to first is the one set here.
void useSessionBus(const QString &address)
{
    qputenv("DBUS_SESSION_BUS_ADDRESS", address.toUtf8());
}

bool anyFileUnderContains(const QString &folder, const QByteArray &needle)
{
    QDirIterator files(folder, QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        QFile file(files.next());
        if (file.open(QIODevice::ReadOnly) && file.readAll().contains(needle))
            return true;
    }
    return false;
}

// Takes every call to the Secret Service and never answers it.
class SilentSecretService final : public QDBusVirtualObject {
public:
    QString introspect(const QString &) const override { return {}; }
    bool handleMessage(const QDBusMessage &, const QDBusConnection &) override
    {
        ++received;
        return true;
    }
    int received = 0;
};

} // namespace

TEST(SecretServiceKeychain, KeepsBinaryValuesApartPerPlaceOutsideAnyPlainFile)
{
    ManualScheduler scheduler;
    SecretServiceKeychain keychain(scheduler);
    const QByteArray secret("tavrix-test-secret\0with a NUL", 29);
    ASSERT_EQ(tavrix::test::waitFor(keychain.write(Place::dataProtection, service, "acct", secret)), Keychain::success);
    EXPECT_EQ(tavrix::test::waitFor(keychain.read(Place::login, service, "acct")).status, Keychain::itemNotFound);
    ASSERT_EQ(tavrix::test::waitFor(keychain.write(Place::login, service, "acct", "other")), Keychain::success);
    const auto read = tavrix::test::waitFor(keychain.read(Place::dataProtection, service, "acct"));
    EXPECT_EQ(read.status, Keychain::success);
    EXPECT_EQ(read.value, secret);
    EXPECT_EQ(tavrix::test::waitFor(keychain.read(Place::login, service, "acct")).value, "other");
    ASSERT_EQ(tavrix::test::waitFor(keychain.write(Place::dataProtection, service, "acct", "replaced")), Keychain::success);
    EXPECT_EQ(tavrix::test::waitFor(keychain.read(Place::dataProtection, service, "acct")).value, "replaced");

    EXPECT_FALSE(anyFileUnderContains(tavrix::test::TestHome::path(), "tavrix-test-secret"));
    EXPECT_EQ(tavrix::test::waitFor(keychain.remove(Place::dataProtection, service, "acct")), Keychain::success);
    EXPECT_EQ(tavrix::test::waitFor(keychain.remove(Place::dataProtection, service, "acct")), Keychain::itemNotFound);
    EXPECT_EQ(tavrix::test::waitFor(keychain.read(Place::dataProtection, service, "acct")).status, Keychain::itemNotFound);
    EXPECT_EQ(tavrix::test::waitFor(keychain.remove(Place::login, service, "acct")), Keychain::success);
}

TEST(SecretServiceKeychain, ADeadBusIsNoSessionBus)
{
    useSessionBus("unix:path=/nonexistent/tavrix-no-bus");
    ManualScheduler scheduler;
    SecretServiceKeychain keychain(scheduler);
    EXPECT_EQ(tavrix::test::waitFor(keychain.read(Place::dataProtection, service, "acct")).status, Keychain::noSessionBus);
}

TEST(SecretServiceKeychain, ABusWithoutTheServiceIsNoSecretService)
{
    PrivateBus bus;
    useSessionBus(bus.address());
    ManualScheduler scheduler;
    SecretServiceKeychain keychain(scheduler);
    EXPECT_EQ(tavrix::test::waitFor(keychain.write(Place::dataProtection, service, "acct", "v")), Keychain::noSecretService);
}

TEST(SecretServiceKeychain, AServiceThatNeverAnswersTimesOut)
{
    PrivateBus bus;
    QDBusConnection host = bus.connect();
    SilentSecretService silent;
    ASSERT_TRUE(host.registerService("org.freedesktop.secrets"));
    ASSERT_TRUE(host.registerVirtualObject("/", &silent, QDBusConnection::SubPath));
    useSessionBus(bus.address());
    ManualScheduler scheduler;
    SecretServiceKeychain keychain(scheduler);
    QCoro::Task<Keychain::ReadResult> reading = keychain.read(Place::dataProtection, service, "acct");
    ASSERT_TRUE(QTest::qWaitFor([&] { return silent.received > 0; }));
    scheduler.advance(29);
    EXPECT_FALSE(reading.isReady());
    scheduler.advance(1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return reading.isReady(); }));
    EXPECT_EQ(tavrix::test::waitFor(std::move(reading)).status, Keychain::timedOut);
}

TEST(SecretServiceKeychain, ALockedCollectionWithoutADisplayIsLockedOrTimesOut)
{
    ManualScheduler scheduler;
    SecretServiceKeychain keychain(scheduler);
    ASSERT_EQ(tavrix::test::waitFor(keychain.write(Place::dataProtection, service, "acct", "v")), Keychain::success);
    QDBusMessage lock = QDBusMessage::createMethodCall("org.freedesktop.secrets", "/org/freedesktop/secrets",
                                                       "org.freedesktop.Secret.Service", "Lock");
    lock << QVariant::fromValue(QList<QDBusObjectPath>{QDBusObjectPath("/org/freedesktop/secrets/aliases/default")});
    const QDBusMessage locked = QDBusConnection::sessionBus().call(lock);
    ASSERT_EQ(locked.type(), QDBusMessage::ReplyMessage) << locked.errorMessage().toStdString();

    QCoro::Task<Keychain::ReadResult> reading = keychain.read(Place::dataProtection, service, "acct");
    if (!QTest::qWaitFor([&] { return reading.isReady(); }, 3000))
        scheduler.advance(SecretServiceKeychain::callTimeout);
    ASSERT_TRUE(QTest::qWaitFor([&] { return reading.isReady(); }));
    const qint32 status = tavrix::test::waitFor(std::move(reading)).status;
    EXPECT_TRUE(status == Keychain::locked || status == Keychain::timedOut) << status;
}
