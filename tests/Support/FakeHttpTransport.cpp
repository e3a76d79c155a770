#include "tests/Support/FakeHttpTransport.h"

#include "Platform/Runtime/Scheduler.h"

#include <QNetworkReply>

#include <algorithm>

namespace tavrix::test {

QCoro::Task<platform::HttpResult> FakeHttpTransport::send(platform::HttpRequest request)
{
    m_requests.push_back(request);
    platform::HttpResult result = m_handler ? m_handler(request)
                                            : platform::HttpError{platform::HttpError::Kind::notConnected, QStringLiteral("no handler")};
    // As the real transport: the answer comes from the address asked, redirects are not followed.
    if (auto *response = std::get_if<platform::HttpResponse>(&result); response && response->url.isEmpty())
        response->url = request.url;
    if (!m_scheduler)
        co_return result;
    const double latency = m_latency(request);
    co_await m_scheduler->sleep(std::min(latency, request.timeoutSeconds));
    if (latency > request.timeoutSeconds)
        co_return platform::HttpError{platform::HttpError::Kind::timedOut, QStringLiteral("The request timed out."),
                                      QNetworkReply::OperationCanceledError};
    co_return result;
}

platform::HttpResult FakeHttpTransport::ok(QByteArray body, int status)
{
    return platform::HttpResponse{status, {}, std::move(body)};
}

} // namespace tavrix::test
