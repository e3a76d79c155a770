#include "DAVev/Net/CorvathNativeSessionV3Controller.h"

#include "DAVev/Core/L10n.h"
#include "DAVev/Net/CorvathV3SessionStore.h"
#include "Platform/Runtime/CancellationToken.h"

#include <QtGlobal>

#include <algorithm>
#include <coroutine>
#include <vector>

namespace tavrix {

// One refresh request on the service, shared by every caller that needs it.
struct CorvathNativeSessionV3Controller::RefreshFlight {
    QUuid id = QUuid::createUuid();
    QUuid sessionEpoch;
    std::shared_ptr<platform::CancellationToken> cancellation = std::make_shared<platform::CancellationToken>();
    bool done = false;
    std::optional<CorvathNativeSessionV3> result;
    std::exception_ptr error;
    std::vector<std::coroutine_handle<>> waiters;

    struct Outcome {
        RefreshFlight &flight;
        bool await_ready() const noexcept { return flight.done; }
        void await_suspend(std::coroutine_handle<> handle) { flight.waiters.push_back(handle); }
        void await_resume() const noexcept {}
    };
};

CorvathNativeSessionV3Controller::CorvathNativeSessionV3Controller(CorvathNativeAuthV3Client client, CorvathV3SessionStore &store,
                                                                   CorvathNativeAuthV3Client::Clock now)
    : m_client(std::move(client)), m_store(store), m_now(std::move(now)), m_environmentID(m_client.environmentID())
{
    if (m_store.environmentID() != m_environmentID)
        qFatal("CorvathNativeSessionV3Controller: the session store serves another environment");
}

QCoro::Task<void> CorvathNativeSessionV3Controller::install(CorvathNativeSessionV3 session)
{
    platform::AsyncGate::Hold hold(m_gate);
    co_await hold.enter();
    validate(session, m_environmentID);
    co_await m_store.saveSession(session);
    if (m_refreshFlight)
        m_refreshFlight->cancellation->cancel();
    m_refreshFlight.reset();
    m_sessionEpoch = QUuid::createUuid();
    m_invalidated = false;
    m_cached = session;
}

QCoro::Task<std::optional<CorvathNativeSessionV3>> CorvathNativeSessionV3Controller::currentSession()
{
    platform::AsyncGate::Hold hold(m_gate);
    co_await hold.enter();
    const std::optional<CorvathNativeSessionV3> session = co_await currentSessionHeld();
    co_return session;
}

QCoro::Task<AuthorizationContext> CorvathNativeSessionV3Controller::authorizationContext(qint64 minimumValidity)
{
    platform::AsyncGate::Hold hold(m_gate);
    co_await hold.enter();
    const std::optional<CorvathNativeSessionV3> session = co_await currentSessionHeld();
    if (!session)
        throw signInRequired();
    if (later(std::max<qint64>(minimumValidity, 0)) < session->accessExpiresAt)
        co_return contextFor(*session);
    const CorvathNativeSessionV3 refreshed = co_await refreshedSession(*session, hold);
    co_return contextFor(refreshed);
}

QCoro::Task<AuthorizationContext> CorvathNativeSessionV3Controller::authorizationContextFor(QString expectedUserId)
{
    const AuthorizationContext context = co_await authorizationContext(60);
    if (context.userId != expectedUserId)
        throw signInRequired();
    co_return AuthorizationContext(context);
}

QCoro::Task<void> CorvathNativeSessionV3Controller::requireCurrentAuthorizationContext(AuthorizationContext context)
{
    platform::AsyncGate::Hold hold(m_gate);
    co_await hold.enter();
    co_await sessionOf(context);
}

QCoro::Task<AuthorizationContext> CorvathNativeSessionV3Controller::authorizationContextAfterUnauthorized(AuthorizationContext context)
{
    platform::AsyncGate::Hold hold(m_gate);
    co_await hold.enter();
    const std::optional<CorvathNativeSessionV3> session = co_await sessionOf(context);
    if (session->accessToken != context.accessToken)
        co_return contextFor(*session);
    const CorvathNativeSessionV3 refreshed = co_await refreshedSession(*session, hold);
    co_return contextFor(refreshed);
}

QCoro::Task<void> CorvathNativeSessionV3Controller::signOut(bool revokeRemotely)
{
    platform::AsyncGate::Hold hold(m_gate);
    co_await hold.enter();
    const QUuid startingEpoch = m_sessionEpoch;
    std::exception_ptr firstError;
    std::optional<CorvathNativeSessionV3> toRevoke;
    try {
        const std::optional<CorvathNativeSessionV3> current = co_await currentSessionHeld();
        if (revokeRemotely && current) {
            const bool joinFlight = m_refreshFlight && m_refreshFlight->sessionEpoch == startingEpoch;
            if (joinFlight || later(60) >= current->accessExpiresAt)
                toRevoke = co_await refreshedSession(*current, hold);
            else
                toRevoke = current;
        }
    } catch (...) {
        firstError = std::current_exception();
        toRevoke.reset();
    }
    std::exception_ptr clearingError;
    if (m_sessionEpoch == startingEpoch) {
        invalidateRuntimeSession();
        try {
            co_await m_store.clearSession();
        } catch (...) {
            clearingError = std::current_exception();
        }
    }
    std::exception_ptr remoteError;
    if (revokeRemotely && toRevoke) {
        hold.leave();
        try {
            co_await m_client.revoke(*toRevoke);
        } catch (...) {
            remoteError = std::current_exception();
        }
    }
    for (const std::exception_ptr &error : {firstError, remoteError, clearingError}) {
        if (error)
            std::rethrow_exception(error);
    }
}

QCoro::Task<void> CorvathNativeSessionV3Controller::clearLocalSession()
{
    platform::AsyncGate::Hold hold(m_gate);
    co_await hold.enter();
    invalidateRuntimeSession();
    co_await m_store.clearSession();
}

void CorvathNativeSessionV3Controller::validate(const CorvathNativeSessionV3 &session, const QString &environmentID)
{
    if (!session.isUsable(environmentID))
        throw CorvathNativeAuthV3Error::invalidServerResponse();
}

bool CorvathNativeSessionV3Controller::isRejectedRefresh(std::exception_ptr error)
{
    try {
        std::rethrow_exception(error);
    } catch (const CorvathNativeAuthV3Error &authError) {
        return authError.kind() == CorvathNativeAuthV3Error::Kind::server && (authError.status() == 401 || authError.status() == 403);
    } catch (...) {
        return false;
    }
}

CorvathNativeAuthV3Error CorvathNativeSessionV3Controller::signInRequired()
{
    return CorvathNativeAuthV3Error::server(401, QStringLiteral("AUTH_REQUIRED"), L("account.error.loginFail"));
}

QCoro::Task<std::optional<CorvathNativeSessionV3>> CorvathNativeSessionV3Controller::currentSessionHeld()
{
    if (m_invalidated)
        co_return std::nullopt;
    if (m_cached)
        co_return std::optional(*m_cached);
    const std::optional<CorvathNativeSessionV3> stored = co_await m_store.loadSession();
    if (stored && !stored->isUsable(m_environmentID)) {
        invalidateRuntimeSession();
        co_await m_store.clearSession();
        co_return std::nullopt;
    }
    m_cached = stored;
    co_return stored;
}

QCoro::Task<std::optional<CorvathNativeSessionV3>> CorvathNativeSessionV3Controller::sessionOf(const AuthorizationContext &context)
{
    const std::optional<CorvathNativeSessionV3> session = co_await currentSessionHeld();
    if (!session || context.generation != m_sessionEpoch || context.userId != session->user.userId)
        throw signInRequired();
    co_return session;
}

QCoro::Task<CorvathNativeSessionV3> CorvathNativeSessionV3Controller::refreshedSession(const CorvathNativeSessionV3 &session,
                                                                                       platform::AsyncGate::Hold &hold)
{
    if (m_now() >= session.refreshExpiresAt) {
        co_await forgetSession();
        throw signInRequired();
    }
    std::shared_ptr<RefreshFlight> flight = m_refreshFlight;
    if (!flight || flight->sessionEpoch != m_sessionEpoch)
        flight = startFlight(session);
    hold.leave();
    co_await RefreshFlight::Outcome{*flight};
    co_await hold.enter();

    const bool ownsFlight = m_refreshFlight == flight;
    const bool lifetimeEnded = m_invalidated || m_sessionEpoch != flight->sessionEpoch;
    if (ownsFlight && (lifetimeEnded || flight->error))
        m_refreshFlight.reset();
    // A flight cancelled because its session lifetime ended speaks for no session any more.
    if (lifetimeEnded && (flight->result || flight->cancellation->isCancelled()))
        throw signInRequired();
    if (flight->error) {
        if (!lifetimeEnded && isRejectedRefresh(flight->error))
            co_await forgetSession();
        std::rethrow_exception(flight->error);
    }
    if (!ownsFlight) {
        if (m_cached != flight->result)
            throw signInRequired();
        co_return CorvathNativeSessionV3(*flight->result);
    }
    const CorvathNativeSessionV3 renewed = co_await keepRefreshed(*flight->result, flight);
    co_return renewed;
}

QCoro::Task<CorvathNativeSessionV3> CorvathNativeSessionV3Controller::keepRefreshed(const CorvathNativeSessionV3 &session,
                                                                                    const std::shared_ptr<RefreshFlight> &flight)
{
    std::exception_ptr failure;
    try {
        validate(session, m_environmentID);
        co_await m_store.saveSession(session);
    } catch (...) {
        failure = std::current_exception();
    }
    if (m_refreshFlight == flight)
        m_refreshFlight.reset();
    if (failure) {
        co_await forgetSession();
        std::rethrow_exception(failure);
    }
    m_cached = session;
    co_return CorvathNativeSessionV3(session);
}

QCoro::Task<void> CorvathNativeSessionV3Controller::forgetSession()
{
    invalidateRuntimeSession();
    try {
        co_await m_store.clearSession();
    } catch (...) {
        // The runtime session is gone either way; the next load finds the tombstone or the item.
    }
}

std::shared_ptr<CorvathNativeSessionV3Controller::RefreshFlight>
CorvathNativeSessionV3Controller::startFlight(const CorvathNativeSessionV3 &session)
{
    if (m_refreshFlight)
        m_refreshFlight->cancellation->cancel();
    auto flight = std::make_shared<RefreshFlight>();
    flight->sessionEpoch = m_sessionEpoch;
    m_refreshFlight = flight;
    fly(m_client, session, flight);
    return flight;
}

QCoro::Task<void> CorvathNativeSessionV3Controller::fly(CorvathNativeAuthV3Client client, CorvathNativeSessionV3 session,
                                                        std::shared_ptr<RefreshFlight> flight)
{
    try {
        const std::shared_ptr<platform::CancellationToken> cancellation = flight->cancellation;
        flight->result = co_await client.refresh(session, cancellation);
    } catch (...) {
        flight->error = std::current_exception();
    }
    flight->done = true;
    const std::vector<std::coroutine_handle<>> waiters = std::exchange(flight->waiters, {});
    for (const std::coroutine_handle<> waiter : waiters)
        waiter.resume();
}

void CorvathNativeSessionV3Controller::invalidateRuntimeSession()
{
    if (m_refreshFlight)
        m_refreshFlight->cancellation->cancel();
    m_refreshFlight.reset();
    m_cached.reset();
    m_invalidated = true;
    m_sessionEpoch = QUuid::createUuid();
}

AuthorizationContext CorvathNativeSessionV3Controller::contextFor(const CorvathNativeSessionV3 &session) const
{
    return {session.accessToken, session.user.userId, m_sessionEpoch};
}

qint64 CorvathNativeSessionV3Controller::later(qint64 seconds) const
{
    qint64 sum = 0;
    if (qAddOverflow(m_now(), seconds, &sum))
        throw CorvathNativeAuthV3Error::invalidServerResponse();
    return sum;
}

} // namespace tavrix
