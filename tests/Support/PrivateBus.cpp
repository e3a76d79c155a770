#include "tests/Support/PrivateBus.h"

#include <QFile>

#include <stdexcept>

namespace tavrix::test {

namespace {

constexpr const char *kConfiguration = R"(<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:path=%1</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
)";

int connectionCount = 0;

} // namespace

PrivateBus::PrivateBus()
{
    const QString configuration = m_folder.filePath(QStringLiteral("bus.conf"));
    QFile file(configuration);
    if (!file.open(QIODevice::WriteOnly)
        || file.write(QString::fromLatin1(kConfiguration).arg(m_folder.filePath(QStringLiteral("bus"))).toUtf8()) < 0)
        throw std::runtime_error("PrivateBus: cannot write the bus configuration");
    file.close();
    m_daemon.start(QStringLiteral("dbus-daemon"),
                   {QStringLiteral("--config-file=") + configuration, QStringLiteral("--nofork"),
                    QStringLiteral("--print-address=1")});
    if (!m_daemon.waitForStarted(10000))
        throw std::runtime_error("PrivateBus: dbus-daemon did not start (is the package dbus-bin installed?)");
    while (!m_daemon.canReadLine()) {
        if (!m_daemon.waitForReadyRead(10000))
            throw std::runtime_error("PrivateBus: dbus-daemon printed no address");
    }
    m_address = QString::fromUtf8(m_daemon.readLine()).trimmed();
}

PrivateBus::~PrivateBus()
{
    for (const QString &name : m_connections)
        QDBusConnection::disconnectFromBus(name);
    m_daemon.terminate();
    if (!m_daemon.waitForFinished(10000)) {
        m_daemon.kill();
        m_daemon.waitForFinished(10000);
    }
}

QDBusConnection PrivateBus::connect()
{
    const QString name = QStringLiteral("tavrix-test-bus-%1").arg(++connectionCount);
    m_connections << name;
    return QDBusConnection::connectToBus(m_address, name);
}

} // namespace tavrix::test
