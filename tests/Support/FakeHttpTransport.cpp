#include "tests/Support/FakeHttpTransport.h"

namespace tavrix::test {

QCoro::Task<platform::HttpResult> FakeHttpTransport::send(platform::HttpRequest request)
{
    m_requests.push_back(request);
    if (!m_handler)
        co_return platform::HttpError{platform::HttpError::Kind::notConnected, QStringLiteral("no handler")};
    co_return m_handler(request);
}

platform::HttpResult FakeHttpTransport::ok(QByteArray body, int status)
{
    return platform::HttpResponse{status, {}, std::move(body)};
}

} // namespace tavrix::test
