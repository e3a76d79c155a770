#pragma once

#include <QString>
#include <QUuid>

namespace tavrix {

// What one logical request of the signed-in user carries: the bearer token, whose it is, and
// the session lifetime it was handed out in.
struct AuthorizationContext {
    QString accessToken;
    QString userId;
    QUuid generation;

    bool operator==(const AuthorizationContext &) const = default;
};

} // namespace tavrix
