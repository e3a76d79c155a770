#pragma once

#include "Platform/Net/HttpTypes.h"

#include <QCoro/QCoroTask>

namespace tavrix::platform {

// Sends one request and delivers its response or why there is none. Any HTTP status is a
// response; redirects are returned, not followed.
class HttpTransport {
public:
    virtual ~HttpTransport() = default;
    virtual QCoro::Task<HttpResult> send(HttpRequest request) = 0;
};

} // namespace tavrix::platform
