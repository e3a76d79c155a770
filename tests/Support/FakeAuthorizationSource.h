#pragma once

#include "DAVev/Net/CorvathNativeAuthV3Error.h"
#include "DAVev/Net/CorvathV3AuthorizationSource.h"

#include <QStringList>

#include <optional>

namespace tavrix::test {

// An authorisation source with scripted answers: a current context, the one a 401 renews to,
// and errors for either step. Counts and names every call.
class FakeAuthorizationSource final : public CorvathV3AuthorizationSource {
public:
    explicit FakeAuthorizationSource(QString environment = QStringLiteral("production"))
        : m_environment(std::move(environment))
    {
    }

    QString environmentID() const override { return m_environment; }

    QCoro::Task<AuthorizationContext> authorizationContext(qint64 minimumValidity) override
    {
        calls << QStringLiteral("current %1").arg(minimumValidity);
        if (failure)
            throw *failure;
        co_return AuthorizationContext(current); // a copy: GCC 12 would move the member out
    }
    QCoro::Task<void> requireCurrentAuthorizationContext(AuthorizationContext context) override
    {
        calls << QStringLiteral("confirm ") + context.accessToken;
        if (failure || context.generation != current.generation)
            throw failure.value_or(signInRequired());
        co_return;
    }
    QCoro::Task<AuthorizationContext> authorizationContextAfterUnauthorized(AuthorizationContext context) override
    {
        calls << QStringLiteral("renew ") + context.accessToken;
        if (renewalFailure)
            throw *renewalFailure;
        current = renewed;
        co_return AuthorizationContext(renewed);
    }

    static CorvathNativeAuthV3Error signInRequired()
    {
        return CorvathNativeAuthV3Error::server(401, QStringLiteral("AUTH_REQUIRED"), QStringLiteral("Please sign in again."));
    }

    AuthorizationContext current{QString(43, QLatin1Char('a')), QStringLiteral("u-1"), QUuid::createUuid()};
    AuthorizationContext renewed{QString(43, QLatin1Char('b')), QStringLiteral("u-1"), current.generation};
    std::optional<CorvathNativeAuthV3Error> failure;
    std::optional<CorvathNativeAuthV3Error> renewalFailure;
    QStringList calls;

private:
    QString m_environment;
};

} // namespace tavrix::test
