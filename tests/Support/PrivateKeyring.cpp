#include "tests/Support/PrivateKeyring.h"

#include "tests/Support/Patience.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QTest>

namespace tavrix::test {

PrivateKeyring::PrivateKeyring(const QString &busAddress, const QString &home, const QString &runtimeFolder)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), busAddress);
    environment.insert(QStringLiteral("HOME"), home);
    environment.insert(QStringLiteral("XDG_DATA_HOME"), home + QStringLiteral("/.local/share"));
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtimeFolder);
    // Without a display it never opens a prompt.
    environment.remove(QStringLiteral("DISPLAY"));
    m_daemon.setProcessEnvironment(environment);
    m_daemon.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_daemon.start(QStringLiteral("gnome-keyring-daemon"),
                   {QStringLiteral("--foreground"), QStringLiteral("--unlock"), QStringLiteral("--components=secrets")});
    if (!m_daemon.waitForStarted(patienceMs))
        return;
    m_daemon.write("pw");
    m_daemon.closeWriteChannel();
    const QString name = QStringLiteral("tavrix-test-keyring-watch");
    {
        QDBusConnection bus = QDBusConnection::connectToBus(busAddress, name);
        m_serving = QTest::qWaitFor([&] { return bus.interface() && bus.interface()->isServiceRegistered(QStringLiteral("org.freedesktop.secrets")); },
                                    patienceMs);
    }
    QDBusConnection::disconnectFromBus(name);
}

PrivateKeyring::~PrivateKeyring()
{
    if (m_daemon.state() == QProcess::NotRunning)
        return;
    m_daemon.terminate();
    if (!m_daemon.waitForFinished(patienceMs)) {
        m_daemon.kill();
        m_daemon.waitForFinished(patienceMs);
    }
}

} // namespace tavrix::test
