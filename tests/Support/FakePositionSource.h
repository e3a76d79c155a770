#pragma once

#include "Platform/Location/PositionSource.h"
#include "Platform/Runtime/Scheduler.h"

#include <QPointer>

namespace tavrix::test {

// A position source the test scripts: its status, the fixes and errors it delivers, and
// how often it was asked.
class FakePositionSource final : public platform::PositionSource {
public:
    using Status = platform::AuthorizationStatus;

    explicit FakePositionSource(platform::Scheduler &scheduler) : m_scheduler(scheduler) {}

    Status currentStatus = Status::authorized;
    std::optional<platform::GeoCoordinate> lastFix;
    int requests = 0;
    int authorizationRequests = 0;

    Status status() override { return currentStatus; }
    void requestAuthorization() override
    {
        ++authorizationRequests;
        m_scheduler.post([self = QPointer(this)] {
            if (self)
                emit self->statusChanged(self->currentStatus);
        });
    }
    std::optional<platform::GeoCoordinate> lastKnown() const override { return lastFix; }
    void requestOnce() override { ++requests; }

    void deliver(platform::GeoCoordinate coordinate)
    {
        lastFix = coordinate;
        emit located(coordinate);
    }
    void fail(const QString &message) { emit failed(message); }
    // The user answered the system's question.
    void announce(Status status)
    {
        currentStatus = status;
        emit statusChanged(status);
    }
    // The location service refused this application during a request.
    void refuse()
    {
        announce(Status::denied);
        fail(QStringLiteral("refused"));
    }

private:
    platform::Scheduler &m_scheduler;
};

} // namespace tavrix::test
