#pragma once

#include "DAVev/Net/AuthenticatorV3Authorizing.h"
#include "DAVev/Net/CorvathNativeAuthV3Client.h"
#include "DAVev/Net/CorvathNativeAuthV3Error.h"
#include "DAVev/Net/CorvathNativeSessionV3.h"
#include "DAVev/Net/CorvathV3AuthorizationSource.h"
#include "Platform/Runtime/AsyncGate.h"

#include <QCoro/QCoroTask>
#include <QUuid>

#include <exception>
#include <memory>
#include <optional>

namespace tavrix {

class CorvathV3SessionStore;

// The one owner of the signed-in session in the process: keeps it in memory, loads and saves it
// through the store, hands out authorisation contexts, shares one refresh among every caller,
// drops the session when the service rejects a refresh, and signs out. Its operations pass one
// at a time through a gate, which they give up only while a refresh flight or the remote
// revocation is awaited; every context carries the session lifetime (`generation`) it came from.
// Main thread only.
class CorvathNativeSessionV3Controller final : public CorvathV3AuthorizationSource, public AuthenticatorV3Authorizing {
public:
    // The store must serve the client's environment; anything else stops the process.
    CorvathNativeSessionV3Controller(CorvathNativeAuthV3Client client, CorvathV3SessionStore &store,
                                     CorvathNativeAuthV3Client::Clock now);

    QString environmentID() const override { return m_environmentID; }

    // Makes a freshly signed-in session the current one; contexts handed out before fail from now on.
    QCoro::Task<void> install(CorvathNativeSessionV3 session);
    // The session in force, loaded from the store once.
    QCoro::Task<std::optional<CorvathNativeSessionV3>> currentSession();
    QCoro::Task<AuthorizationContext> authorizationContext(qint64 minimumValidity) override;
    // A context valid for 60 s, and only for `expectedUserId`.
    QCoro::Task<AuthorizationContext> authorizationContextFor(QString expectedUserId) override;
    QCoro::Task<void> requireCurrentAuthorizationContext(AuthorizationContext context) override;
    QCoro::Task<AuthorizationContext> authorizationContextAfterUnauthorized(AuthorizationContext context) override;
    // Ends the session here first, then, when asked, revokes its refresh token on the service.
    QCoro::Task<void> signOut(bool revokeRemotely);
    // Ends the session here only; the store's clearing error propagates.
    QCoro::Task<void> clearLocalSession();

    // Throws `invalidServerResponse` unless `session` is usable in `environmentID`.
    static void validate(const CorvathNativeSessionV3 &session, const QString &environmentID);
    // The service refused the refresh token (401 or 403): the session is over.
    static bool isRejectedRefresh(std::exception_ptr error);
    // `server` 401 "AUTH_REQUIRED" with the text of "account.error.loginFail".
    static CorvathNativeAuthV3Error signInRequired();

private:
    struct RefreshFlight;

    // The operations below run while `hold` holds the gate.
    QCoro::Task<std::optional<CorvathNativeSessionV3>> currentSessionHeld();
    // The session in force when `context` belongs to it; else the sign-in-required error.
    QCoro::Task<std::optional<CorvathNativeSessionV3>> sessionOf(const AuthorizationContext &context);
    QCoro::Task<CorvathNativeSessionV3> refreshedSession(const CorvathNativeSessionV3 &session, platform::AsyncGate::Hold &hold);
    QCoro::Task<CorvathNativeSessionV3> keepRefreshed(const CorvathNativeSessionV3 &session,
                                                      const std::shared_ptr<RefreshFlight> &flight);
    QCoro::Task<void> forgetSession();
    std::shared_ptr<RefreshFlight> startFlight(const CorvathNativeSessionV3 &session);
    // The flight's own task, detached: runs the client's refresh and wakes every waiter.
    static QCoro::Task<void> fly(CorvathNativeAuthV3Client client, CorvathNativeSessionV3 session,
                                 std::shared_ptr<RefreshFlight> flight);
    void invalidateRuntimeSession();
    AuthorizationContext contextFor(const CorvathNativeSessionV3 &session) const;
    qint64 later(qint64 seconds) const;

    CorvathNativeAuthV3Client m_client;
    CorvathV3SessionStore &m_store;
    CorvathNativeAuthV3Client::Clock m_now;
    QString m_environmentID;
    std::optional<CorvathNativeSessionV3> m_cached;
    std::shared_ptr<RefreshFlight> m_refreshFlight;
    QUuid m_sessionEpoch = QUuid::createUuid();
    bool m_invalidated = false;
    platform::AsyncGate m_gate;
};

} // namespace tavrix
