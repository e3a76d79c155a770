#pragma once

#include "Platform/Net/HttpTransport.h"

#include <functional>
#include <limits>
#include <vector>

namespace tavrix::platform {
class Scheduler;
}

namespace tavrix::test {

// Answers requests from a handler, at once or after a latency in virtual time, and keeps
// every request it was sent.
class FakeHttpTransport final : public platform::HttpTransport {
public:
    using Handler = std::function<platform::HttpResult(const platform::HttpRequest &)>;
    // Seconds until the answer; beyond the request's time-out it ends as timed out then.
    using Latency = std::function<double(const platform::HttpRequest &)>;
    static constexpr double never = std::numeric_limits<double>::infinity();

    explicit FakeHttpTransport(Handler handler = {}) : m_handler(std::move(handler)) {}

    void setHandler(Handler handler) { m_handler = std::move(handler); }
    void setLatency(platform::Scheduler &scheduler, Latency latency)
    {
        m_scheduler = &scheduler;
        m_latency = std::move(latency);
    }
    const std::vector<platform::HttpRequest> &requests() const { return m_requests; }

    QCoro::Task<platform::HttpResult> send(platform::HttpRequest request) override;

    static platform::HttpResult ok(QByteArray body, int status = 200);

private:
    Handler m_handler;
    platform::Scheduler *m_scheduler = nullptr;
    Latency m_latency;
    std::vector<platform::HttpRequest> m_requests;
};

} // namespace tavrix::test
