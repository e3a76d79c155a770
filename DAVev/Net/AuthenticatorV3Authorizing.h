#pragma once

#include "DAVev/Net/AuthorizationContext.h"

#include <QCoro/QCoroTask>

namespace tavrix {

// Hands out the signed-in user's authorisation and confirms it after an exchange; both fail
// when the session is gone or belongs to someone else.
class AuthenticatorV3Authorizing {
public:
    virtual ~AuthenticatorV3Authorizing() = default;

    virtual QCoro::Task<AuthorizationContext> authorizationContextFor(QString expectedUserId) = 0;
    virtual QCoro::Task<void> requireCurrentAuthorizationContext(AuthorizationContext context) = 0;
};

} // namespace tavrix
