#pragma once

#include "DAVev/Net/AuthorizationContext.h"

#include <QCoro/QCoroTask>
#include <QString>

namespace tavrix {

// Where the API client gets its authorisation: the session controller. Failures are thrown as
// `CorvathNativeAuthV3Error` (no usable session: `server` 401 "AUTH_REQUIRED").
class CorvathV3AuthorizationSource {
public:
    virtual ~CorvathV3AuthorizationSource() = default;

    virtual QString environmentID() const = 0;
    // A context whose token stays valid for at least `minimumValidity` seconds.
    virtual QCoro::Task<AuthorizationContext> authorizationContext(qint64 minimumValidity) = 0;
    // Returns only while `context` still belongs to the session in force.
    virtual QCoro::Task<void> requireCurrentAuthorizationContext(AuthorizationContext context) = 0;
    // The answer to a 401 received with `context`: a renewed token, or the one that replaced it.
    virtual QCoro::Task<AuthorizationContext> authorizationContextAfterUnauthorized(AuthorizationContext context) = 0;
};

} // namespace tavrix
