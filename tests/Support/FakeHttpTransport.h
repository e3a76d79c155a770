#pragma once

#include "Platform/Net/HttpTransport.h"

#include <functional>
#include <vector>

namespace tavrix::test {

// Answers requests from a handler at once and keeps every request it was sent.
class FakeHttpTransport final : public platform::HttpTransport {
public:
    using Handler = std::function<platform::HttpResult(const platform::HttpRequest &)>;

    explicit FakeHttpTransport(Handler handler = {}) : m_handler(std::move(handler)) {}

    void setHandler(Handler handler) { m_handler = std::move(handler); }
    const std::vector<platform::HttpRequest> &requests() const { return m_requests; }

    QCoro::Task<platform::HttpResult> send(platform::HttpRequest request) override;

    static platform::HttpResult ok(QByteArray body, int status = 200);

private:
    Handler m_handler;
    std::vector<platform::HttpRequest> m_requests;
};

} // namespace tavrix::test
