#pragma once

#include "DAVev/Net/CorvathNativeAuthV3Error.h"
#include "DAVev/Net/CorvathNativeAuthorizationFlowV3.h"
#include "DAVev/Net/CorvathNativeSessionV3.h"
#include "DAVev/Net/CorvathOAuthProviderV3.h"
#include "Platform/Net/HttpTypes.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QString>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>

namespace tavrix {

struct TokenData;
struct TokenRequest;

namespace platform {
class HttpTransport;
}

// The client of the web service's sign-in endpoints: turns a password or a web sign-in
// callback into a session, refreshes, revokes and ends sessions. Keeps no session of its own;
// a plain value, cheap to copy. Every failure is one `CorvathNativeAuthV3Error`.
class CorvathNativeAuthV3Client {
public:
    // Whole seconds since 1970.
    using Clock = std::function<qint64()>;

    static inline const QString clientId = QStringLiteral("tavrix");
    static inline const QString audience = QStringLiteral("tavrix");
    static inline const QString redirectURI = QStringLiteral("me.melnor.tavrix:/oauth2redirect/corvath");
    static inline const QString callbackScheme = QStringLiteral("me.melnor.tavrix");
    static inline const QString callbackPath = QStringLiteral("/oauth2redirect/corvath");
    static constexpr double requestTimeout = 12;

    // `baseURL` must be a canonical origin (the environment's); anything else stops the process.
    CorvathNativeAuthV3Client(const QUrl &baseURL, platform::HttpTransport &http, Clock now);

    const QUrl &baseURL() const { return m_baseURL; }
    const QString &environmentID() const { return m_environmentID; }
    qint64 now() const { return m_now(); }

    // The password sign-in, through a temporary browser session that is always closed again.
    QCoro::Task<CorvathNativeSessionV3> login(QString email, QString password) const;
    // A flow with a fresh verifier and state; no provider: the service's own sign-in page.
    CorvathNativeAuthorizationFlowV3 makeAuthorizationFlow(std::optional<CorvathOAuthProviderV3> provider) const;
    CorvathNativeAuthorizationFlowV3 authorizationFlow(const QString &verifier, const QString &state,
                                                       std::optional<CorvathOAuthProviderV3> provider) const;
    // The code of a web sign-in callback, given as the text that arrived (its scheme is
    // compared as written).
    static QString authorizationCode(const CorvathNativeAuthorizationFlowV3 &flow, const QString &callbackURL);
    QCoro::Task<CorvathNativeSessionV3> exchange(CorvathNativeAuthorizationFlowV3 flow, QString callbackURL) const;
    // A new session from `session`'s refresh token, for the same user. Cancelling aborts the request.
    QCoro::Task<CorvathNativeSessionV3> refresh(CorvathNativeSessionV3 session,
                                                std::shared_ptr<platform::CancellationToken> cancellation = {}) const;
    // Ends the session's refresh token on the service.
    QCoro::Task<void> revoke(CorvathNativeSessionV3 session) const;
    // Ends the native session on the service with its access token.
    QCoro::Task<void> logout(CorvathNativeSessionV3 session) const;
    // Throws `invalidServerResponse` unless `session` is usable in this client's environment.
    void validateBoundSession(const CorvathNativeSessionV3 &session) const;

    // URL-safe Base64 of the SHA-256 of the verifier, without padding.
    static QString codeChallenge(const QString &verifier);
    // `server` from a valid problem document, else `invalidServerResponse`.
    static CorvathNativeAuthV3Error problem(const QByteArray &body, const platform::HttpResponse &response);
    // Returns for a 200 "application/json" answer; throws what `problem` gives for any other status
    // and `invalidServerResponse` for another media type.
    static void requireJSONSuccess(const QByteArray &body, const platform::HttpResponse &response);
    // `byteCount` secure random bytes as URL-safe Base64 without padding (32 bytes: 43
    // characters); throws `invalidAuthorizationResponse` when the random source fails.
    static QString secureBase64URL(int byteCount);

private:
    // The header fields that authenticate the follow-up requests of one password sign-in.
    struct BrowserLoginSession {
        platform::HttpHeaders headers;
    };
    struct Exchange {
        QByteArray method = "POST";
        QString path;
        std::optional<QByteArray> body;
        platform::HttpHeaders headers;
        std::shared_ptr<platform::CancellationToken> cancellation;
    };

    // GCC 12 mishandles temporaries inside a co_await expression, so the coroutines below take
    // references and their callers pass named values only.
    QCoro::Task<platform::HttpResponse> performRequest(const Exchange &call) const;
    QCoro::Task<void> performNoContentRequest(const QString &path, const std::optional<QByteArray> &body,
                                              const QString &accessToken) const;
    QCoro::Task<CorvathNativeSessionV3> signInThrough(const BrowserLoginSession &browser,
                                                      const CorvathNativeAuthorizationFlowV3 &flow) const;
    QCoro::Task<void> closeBrowserSession(const BrowserLoginSession &browser) const;
    // Ends a session that must not be kept, when it is well-formed; the outcome is ignored.
    QCoro::Task<void> endStraySession(const CorvathNativeSessionV3 &session) const;
    QCoro::Task<TokenData> tokenRequest(const TokenRequest &request,
                                        const std::shared_ptr<platform::CancellationToken> &cancellation) const;
    QCoro::Task<CorvathNativeUserV3> me(const QString &accessToken) const;
    CorvathNativeSessionV3 nativeSession(const TokenData &token, const CorvathNativeUserV3 &user) const;
    BrowserLoginSession browserSession(const platform::HttpResponse &response, const QUrl &requestURL) const;
    QByteArray origin() const;
    QUrl url(const QString &path) const;

    QUrl m_baseURL;
    platform::HttpTransport *m_http;
    Clock m_now;
    QString m_environmentID;
};

} // namespace tavrix
