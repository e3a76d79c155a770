#include "DAVev/Net/CorvathV3APIError.h"

#include "DAVev/Core/L10n.h"

namespace tavrix {

CorvathV3APIError CorvathV3APIError::http(int status, QString code, QString message, QString requestId)
{
    CorvathV3APIError error(Kind::http);
    error.m_status = status;
    error.m_code = std::move(code);
    error.m_message = std::move(message);
    error.m_requestId = std::move(requestId);
    return error;
}

CorvathV3APIError CorvathV3APIError::network(QString message)
{
    CorvathV3APIError error(Kind::network);
    error.m_message = std::move(message);
    return error;
}

std::optional<int> CorvathV3APIError::status() const
{
    return m_kind == Kind::http ? std::optional(m_status) : std::nullopt;
}

std::optional<QString> CorvathV3APIError::code() const
{
    return m_kind == Kind::http ? std::optional(m_code) : std::nullopt;
}

QString CorvathV3APIError::errorDescription() const
{
    return m_kind == Kind::invalidResponse ? L("error.net.requestFail") : m_message;
}

const char *CorvathV3APIError::what() const noexcept
{
    switch (m_kind) {
    case Kind::http: return "web service error answer";
    case Kind::network: return "web service unreachable";
    case Kind::invalidResponse: return "invalid web service response";
    }
    return "web service error";
}

} // namespace tavrix
