#pragma once

#include <QDateTime>

namespace tavrix {

// The engine's view of the current time.
class OTPClock {
public:
    virtual ~OTPClock() = default;
    virtual QDateTime now() const = 0;
};

// The system's wall clock, in UTC.
class SystemClock : public OTPClock {
public:
    QDateTime now() const override;
};

} // namespace tavrix
