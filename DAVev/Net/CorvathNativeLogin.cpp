#include "DAVev/Net/CorvathNativeLogin.h"

#include "DAVev/Core/L10n.h"
#include "DAVev/Core/Log.h"

#include <QCoro/QCoroSignal>

namespace tavrix {

CorvathNativeLogin::CorvathNativeLogin(const CorvathNativeAuthV3Client &client, OpenBrowser openBrowser, QObject *parent)
    : QObject(parent), m_client(client), m_openBrowser(std::move(openBrowser))
{
}

QCoro::Task<CorvathNativeSessionV3> CorvathNativeLogin::run(std::optional<CorvathOAuthProviderV3> provider)
{
    std::optional<CorvathNativeAuthorizationFlowV3> flow;
    try {
        flow = m_client.authorizationFlow(CorvathNativeAuthV3Client::secureBase64URL(32), CorvathNativeAuthV3Client::secureBase64URL(32), provider);
    } catch (...) {
        throw CorvathNativeLoginFailure::message(L("account.error.loginFail"));
    }
    m_waiting = true;
    if (const std::optional<QString> error = m_openBrowser(flow->authorizationURL); error && claim()) {
        Log::error(QStringLiteral("account"), QStringLiteral("the browser sign-in could not start: ") + *error);
        m_failure = CorvathNativeLoginFailure::message(L("account.error.browserUnavailable"));
    }
    if (!m_claimed)
        co_await qCoro(this, &CorvathNativeLogin::settled);
    if (m_failure)
        throw *m_failure;
    co_return co_await exchange(*flow, *m_callback);
}

QCoro::Task<CorvathNativeSessionV3> CorvathNativeLogin::exchange(CorvathNativeAuthorizationFlowV3 flow, QString callbackURL)
{
    try {
        co_return co_await m_client.exchange(std::move(flow), std::move(callbackURL));
    } catch (const CorvathNativeAuthV3Error &error) {
        using Kind = CorvathNativeAuthV3Error::Kind;
        switch (error.kind()) {
        case Kind::server:
        case Kind::network:
            throw CorvathNativeLoginFailure::message(error.message());
        case Kind::accessDenied:
            throw CorvathNativeLoginFailure::cancelled();
        default:
            throw CorvathNativeLoginFailure::message(L("account.error.loginFail"));
        }
    }
}

bool CorvathNativeLogin::deliver(const QString &callbackURL)
{
    if (!claim())
        return false;
    m_callback = callbackURL;
    emit settled();
    return true;
}

void CorvathNativeLogin::cancel()
{
    if (!claim())
        return;
    m_failure = CorvathNativeLoginFailure::cancelled();
    emit settled();
}

bool CorvathNativeLogin::claim()
{
    if (!m_waiting || m_claimed)
        return false;
    m_claimed = true;
    return true;
}

} // namespace tavrix
