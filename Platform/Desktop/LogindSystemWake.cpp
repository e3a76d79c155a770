#include "Platform/Desktop/LogindSystemWake.h"

namespace tavrix::platform {

LogindSystemWake::LogindSystemWake(QDBusConnection systemBus, QObject *parent) : SystemWake(parent), m_bus(std::move(systemBus))
{
    m_bus.connect(QStringLiteral("org.freedesktop.login1"), QStringLiteral("/org/freedesktop/login1"),
                  QStringLiteral("org.freedesktop.login1.Manager"), QStringLiteral("PrepareForSleep"), this,
                  SLOT(prepareForSleep(bool)));
}

void LogindSystemWake::prepareForSleep(bool sleeping)
{
    if (!sleeping)
        emit woke();
}

} // namespace tavrix::platform
