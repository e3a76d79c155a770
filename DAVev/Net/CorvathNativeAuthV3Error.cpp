#include "DAVev/Net/CorvathNativeAuthV3Error.h"

namespace tavrix {

CorvathNativeAuthV3Error CorvathNativeAuthV3Error::server(int status, QString code, QString message)
{
    CorvathNativeAuthV3Error error(Kind::server);
    error.m_status = status;
    error.m_code = std::move(code);
    error.m_message = std::move(message);
    return error;
}

CorvathNativeAuthV3Error CorvathNativeAuthV3Error::network(QString message)
{
    CorvathNativeAuthV3Error error(Kind::network);
    error.m_message = std::move(message);
    return error;
}

const char *CorvathNativeAuthV3Error::what() const noexcept
{
    switch (m_kind) {
    case Kind::server: return "sign-in service error";
    case Kind::network: return "sign-in network error";
    case Kind::invalidAuthorizationResponse: return "invalid authorization response";
    case Kind::stateMismatch: return "sign-in state mismatch";
    case Kind::accessDenied: return "sign-in access denied";
    case Kind::invalidServerResponse: return "invalid sign-in server response";
    }
    return "sign-in error";
}

} // namespace tavrix
