#pragma once

#include "DAVev/Net/AuthUser.h"
#include "DAVev/Net/AuthorizationContext.h"
#include "DAVev/Net/TavrixV3Wire.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>
#include <QStringList>

namespace tavrix {

class CorvathV3APIClient;

// The product's own account endpoints. Keeps no state beyond the client it sends through;
// failures are the client's `CorvathV3APIError`.
class TavrixV3Service {
public:
    struct Me {
        AuthUser user; // the display name is always present here, possibly empty
        bool operator==(const Me &) const = default;
    };

    explicit TavrixV3Service(CorvathV3APIClient &api) : m_api(api) {}

    // The account document under the session's current authorisation; `invalidResponse` when
    // its user is not valid.
    QCoro::Task<Me> me();
    // Replaces the user's favourites and groups with `context`; `invalidResponse` when the list
    // the service answers with breaks a rule, though the upload itself succeeded.
    QCoro::Task<void> putFavorites(QList<FavoriteV3Wire> favorites, QStringList groups, AuthorizationContext context);

private:
    CorvathV3APIClient &m_api;
};

} // namespace tavrix
