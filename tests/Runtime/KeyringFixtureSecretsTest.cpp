#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <gtest/gtest.h>

TEST(KeyringFixture, ProvidesAPrivateBusWithASecretServiceAndNoDisplay)
{
    EXPECT_TRUE(qEnvironmentVariableIsEmpty("DISPLAY"));
    const QDBusConnection bus = QDBusConnection::sessionBus();
    ASSERT_TRUE(bus.isConnected()) << "secrets tests run through launchers/with-keyring";
    EXPECT_TRUE(bus.interface()->isServiceRegistered(QStringLiteral("org.freedesktop.secrets")).value());
}
