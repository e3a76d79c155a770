#pragma once

#include <QObject>

namespace tavrix::platform {

// Tells when the machine has woken from sleep.
class SystemWake : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

signals:
    void woke();
};

} // namespace tavrix::platform
