#pragma once

#include "Platform/Secrets/OwnerAuthentication.h"

#include <QDBusConnection>

namespace tavrix::platform {

class Scheduler;

// Owner authentication through polkit: the desktop's authentication agent shows its own
// dialog and the user's PAM stack (password, or a fingerprint where configured) decides.
// The action allows the active session's owner after `auth_self`, never kept, so the
// authenticator's own grace is the only cache.
class PolkitOwnerAuthentication final : public OwnerAuthentication {
public:
    static inline const QString actionId = QStringLiteral("me.melnor.tavrix.authenticator.unlock");
    // A dialog left open this long is cancelled and counts as refused.
    static constexpr double promptLimit = 5 * 60;

    PolkitOwnerAuthentication(QDBusConnection systemBus, Scheduler &scheduler);

    QCoro::Task<bool> canEvaluate() override;
    QCoro::Task<Outcome> authenticate(QString reason) override;

private:
    struct Answer {
        bool authorized = false;
        bool challenge = false;
    };
    // Nothing when there was no answer: no bus, no polkit, an unknown action, or the limit.
    QCoro::Task<std::optional<Answer>> check(quint32 flags);

    QDBusConnection m_bus;
    Scheduler &m_scheduler;
};

} // namespace tavrix::platform
