#pragma once

#include "Platform/Desktop/SystemWake.h"

#include <QDBusConnection>

namespace tavrix::platform {

// The machine's wake-ups as logind announces them on the system bus: PrepareForSleep(false).
// Without a system bus nothing is ever announced.
class LogindSystemWake : public SystemWake {
    Q_OBJECT
public:
    explicit LogindSystemWake(QDBusConnection systemBus, QObject *parent = nullptr);

private slots:
    void prepareForSleep(bool sleeping);

private:
    QDBusConnection m_bus;
};

} // namespace tavrix::platform
