#include "DAVev/Net/CorvathNativeAuthV3Client.h"

#include "DAVev/Core/JsonReader.h"
#include "DAVev/Core/L10n.h"
#include "DAVev/Core/Log.h"
#include "DAVev/Net/CorvathNativeAuthV3Wire.h"
#include "DAVev/Net/CorvathProblemV3.h"
#include "DAVev/Net/CorvathV3Configuration.h"
#include "DAVev/Net/CorvathV3Request.h"
#include "Platform/Crypto/Crypto.h"
#include "Platform/Files/JsonWriter.h"
#include "Platform/Net/HttpTransport.h"

#include <QNetworkCookie>
#include <QRegularExpression>
#include <QSet>
#include <QUrlQuery>
#include <QtGlobal>

#include <stdexcept>

namespace tavrix {

namespace {

const QString sessionCookieName = QStringLiteral("corvath_session_v3");
const QString csrfCookieName = QStringLiteral("corvath_csrf_v3");

bool isVerifierShaped(const QString &text)
{
    static const QRegularExpression pattern(QStringLiteral("\\A[A-Za-z0-9._~-]{43,128}\\z"));
    return pattern.match(text).hasMatch();
}

// Any decoding failure of an answer is an unusable answer.
template <typename Record>
Record decoded(const QByteArray &body)
{
    try {
        const nlohmann::json json = JsonReader::parse(body);
        return Record::fromJson(JsonReader(json));
    } catch (const std::exception &) {
        throw CorvathNativeAuthV3Error::invalidServerResponse();
    }
}

std::optional<qint64> plus(qint64 a, qint64 b)
{
    qint64 sum = 0;
    if (qAddOverflow(a, b, &sum))
        return std::nullopt;
    return sum;
}

QString percentEncodedQuery(const QList<QPair<QString, QString>> &items)
{
    QStringList pairs;
    for (const auto &[name, value] : items)
        pairs << QString::fromLatin1(QUrl::toPercentEncoding(name) + '=' + QUrl::toPercentEncoding(value));
    return pairs.join(QLatin1Char('&'));
}

QList<QNetworkCookie> responseCookies(const platform::HttpResponse &response, const QUrl &requestURL)
{
    QList<QNetworkCookie> cookies;
    for (const auto &[name, value] : response.headers) {
        if (name.compare("Set-Cookie", Qt::CaseInsensitive) != 0)
            continue;
        for (QNetworkCookie cookie : QNetworkCookie::parseCookies(value)) {
            cookie.normalize(requestURL);
            cookies << cookie;
        }
    }
    return cookies;
}

// The one cookie called `name`, if it keeps every rule of a browser-session cookie.
QByteArray cookieValue(const QList<QNetworkCookie> &cookies, const QString &name, const QString &host, bool httpOnly)
{
    std::optional<QNetworkCookie> found;
    for (const QNetworkCookie &cookie : cookies) {
        if (cookie.name() != name.toLatin1())
            continue;
        if (found)
            throw CorvathNativeAuthV3Error::invalidServerResponse();
        found = cookie;
    }
    if (!found)
        throw CorvathNativeAuthV3Error::invalidServerResponse();
    QString domain = found->domain().toLower();
    while (domain.startsWith(QLatin1Char('.')))
        domain.remove(0, 1);
    while (domain.endsWith(QLatin1Char('.')))
        domain.chop(1);
    const bool kept = domain == host && found->path() == QLatin1String("/") && found->isSecure()
        && (!httpOnly || found->isHttpOnly()) && CorvathNativeSessionV3::isTokenShaped(QString::fromLatin1(found->value()));
    if (!kept)
        throw CorvathNativeAuthV3Error::invalidServerResponse();
    return found->value();
}

void setHeader(platform::HttpHeaders &headers, const QByteArray &name, const QByteArray &value)
{
    headers.removeIf([&](const auto &header) { return header.first.compare(name, Qt::CaseInsensitive) == 0; });
    headers.append(qMakePair(name, value));
}

} // namespace

CorvathNativeAuthV3Client::CorvathNativeAuthV3Client(const QUrl &baseURL, platform::HttpTransport &http, Clock now)
    : m_http(&http), m_now(std::move(now))
{
    const std::optional<QUrl> canonical = CorvathV3Configuration::validatedBaseURL(baseURL.toString());
    if (!canonical || *canonical != baseURL)
        qFatal("CorvathNativeAuthV3Client needs a canonical https origin");
    m_baseURL = *canonical;
    m_environmentID = CorvathV3Configuration::storageNamespace(m_baseURL);
}

// Password sign-in

QCoro::Task<CorvathNativeSessionV3> CorvathNativeAuthV3Client::login(QString email, QString password) const
{
    const QString verifier = secureBase64URL(32);
    const QString state = secureBase64URL(32);
    const CorvathNativeAuthorizationFlowV3 flow = authorizationFlow(verifier, state, std::nullopt);
    const Exchange signIn{"POST", QStringLiteral("/api/v3/auth/login"),
                          platform::JsonWriter::compact(PasswordLoginRequest{email, password}.toJson()),
                          {{"Origin", origin()}}, {}};
    const platform::HttpResponse answer = co_await performRequest(signIn);
    requireJSONSuccess(answer.body, answer);
    const BrowserLoginSession browser = browserSession(answer, url(signIn.path));

    std::exception_ptr failure;
    std::optional<CorvathNativeSessionV3> session;
    try {
        const BrowserLoginData data = decoded<BrowserLoginData>(answer.body);
        if (data.user.userId.isEmpty() || data.user.email.isEmpty())
            throw CorvathNativeAuthV3Error::invalidServerResponse();
        session = co_await signInThrough(browser, flow);
        if (session->user.userId != data.user.userId) {
            const CorvathNativeSessionV3 stray = *session;
            session.reset();
            co_await endStraySession(stray);
            throw CorvathNativeAuthV3Error::invalidServerResponse();
        }
    } catch (...) {
        failure = std::current_exception();
    }
    co_await closeBrowserSession(browser);
    if (failure)
        std::rethrow_exception(failure);
    co_return CorvathNativeSessionV3(*session);
}

QCoro::Task<CorvathNativeSessionV3> CorvathNativeAuthV3Client::signInThrough(const BrowserLoginSession &browser,
                                                                             const CorvathNativeAuthorizationFlowV3 &flow) const
{
    const NativeAuthorizationRequest authorization{clientId, redirectURI, codeChallenge(flow.verifier), QStringLiteral("S256"),
                                                   flow.state};
    const Exchange authorize{"POST", QStringLiteral("/api/v3/auth/native/authorize"),
                             platform::JsonWriter::compact(authorization.toJson()), browser.headers, {}};
    const platform::HttpResponse answer = co_await performRequest(authorize);
    requireJSONSuccess(answer.body, answer);
    const NativeAuthorizationData data = decoded<NativeAuthorizationData>(answer.body);
    if (data.expiresIn < 1 || !QUrl(data.redirectUri, QUrl::StrictMode).isValid())
        throw CorvathNativeAuthV3Error::invalidServerResponse();
    const CorvathNativeSessionV3 session = co_await exchange(flow, data.redirectUri);
    co_return session;
}

QCoro::Task<void> CorvathNativeAuthV3Client::endStraySession(const CorvathNativeSessionV3 &session) const
{
    if (!session.isUsable(m_environmentID))
        co_return;
    try {
        co_await logout(session);
    } catch (const CorvathNativeAuthV3Error &) {
    }
}

QCoro::Task<void> CorvathNativeAuthV3Client::closeBrowserSession(const BrowserLoginSession &browser) const
{
    const Exchange close{"POST", QStringLiteral("/api/v3/auth/logout"), QByteArray("{}"), browser.headers, {}};
    bool closed = false;
    try {
        const platform::HttpResponse answer = co_await performRequest(close);
        closed = answer.status == 204 && answer.body.isEmpty();
    } catch (const CorvathNativeAuthV3Error &) {
    }
    if (!closed)
        Log::error(QStringLiteral("account"), QStringLiteral("temporary login session cleanup failed"));
}

CorvathNativeAuthV3Client::BrowserLoginSession CorvathNativeAuthV3Client::browserSession(const platform::HttpResponse &response,
                                                                                       const QUrl &requestURL) const
{
    const QList<QNetworkCookie> cookies = responseCookies(response, requestURL);
    const QByteArray session = cookieValue(cookies, sessionCookieName, m_baseURL.host(), true);
    const QByteArray csrf = cookieValue(cookies, csrfCookieName, m_baseURL.host(), false);
    const QByteArray cookie = sessionCookieName.toLatin1() + '=' + session + "; " + csrfCookieName.toLatin1() + '=' + csrf;
    return {{{"Cookie", cookie}, {"X-CSRF-Token", csrf}, {"Origin", origin()}}};
}

// Web sign-in

CorvathNativeAuthorizationFlowV3 CorvathNativeAuthV3Client::makeAuthorizationFlow(std::optional<CorvathOAuthProviderV3> provider) const
{
    const QString verifier = secureBase64URL(32);
    const QString state = secureBase64URL(32);
    return authorizationFlow(verifier, state, provider);
}

CorvathNativeAuthorizationFlowV3 CorvathNativeAuthV3Client::authorizationFlow(const QString &verifier, const QString &state,
                                                                             std::optional<CorvathOAuthProviderV3> provider) const
{
    if (!isVerifierShaped(verifier) || !CorvathNativeSessionV3::isTokenShaped(state))
        throw CorvathNativeAuthV3Error::invalidAuthorizationResponse();
    QUrl page = url(QStringLiteral("auth/native"));
    page.setQuery(percentEncodedQuery({{QStringLiteral("client_id"), clientId},
                                       {QStringLiteral("redirect_uri"), redirectURI},
                                       {QStringLiteral("code_challenge"), codeChallenge(verifier)},
                                       {QStringLiteral("code_challenge_method"), QStringLiteral("S256")},
                                       {QStringLiteral("state"), state}}),
                  QUrl::StrictMode);
    QUrl authorizationURL = page;
    if (provider) {
        const QString returnPath = page.path(QUrl::FullyEncoded) + QLatin1Char('?') + page.query(QUrl::FullyEncoded);
        authorizationURL = url(QStringLiteral("/api/v3/auth/oauth/") + CorvathOAuthProviderV3Names::rawValue(*provider)
                               + QStringLiteral("/authorize"));
        authorizationURL.setQuery(percentEncodedQuery({{QStringLiteral("returnPath"), returnPath}}), QUrl::StrictMode);
    }
    if (!authorizationURL.isValid())
        throw CorvathNativeAuthV3Error::invalidAuthorizationResponse();
    return {authorizationURL, redirectURI, callbackScheme, verifier, state};
}

QString CorvathNativeAuthV3Client::authorizationCode(const CorvathNativeAuthorizationFlowV3 &flow, const QString &callbackURL)
{
    const auto invalid = CorvathNativeAuthV3Error::invalidAuthorizationResponse;
    // QUrl lower-cases schemes, and it cannot tell "scheme:/path" from "scheme:///path".
    const QString prefix = callbackScheme + QLatin1Char(':');
    if (!callbackURL.startsWith(prefix) || callbackURL.mid(prefix.size()).startsWith(QLatin1String("//")))
        throw invalid();
    const QUrl url(callbackURL, QUrl::StrictMode);
    if (!url.isValid() || url.path() != callbackPath || url.hasFragment())
        throw invalid();
    const QUrlQuery query(url);
    const QList<QPair<QString, QString>> items = query.queryItems(QUrl::FullyDecoded);
    QSet<QString> names;
    for (const auto &[name, value] : items) {
        if (names.contains(name) || !QSet<QString>{"code", "state", "error"}.contains(name))
            throw invalid();
        names.insert(name);
    }
    if (names.isEmpty() || !names.contains(QStringLiteral("state")))
        throw invalid();
    const QString state = query.queryItemValue(QStringLiteral("state"), QUrl::FullyDecoded);
    if (!CorvathNativeSessionV3::isTokenShaped(state))
        throw invalid();
    if (state != flow.state)
        throw CorvathNativeAuthV3Error::stateMismatch();
    const QString error = query.queryItemValue(QStringLiteral("error"), QUrl::FullyDecoded);
    if (!error.isEmpty()) {
        if (names == QSet<QString>{"error", "state"} && error == QLatin1String("access_denied"))
            throw CorvathNativeAuthV3Error::accessDenied();
        throw invalid();
    }
    const QString code = query.queryItemValue(QStringLiteral("code"), QUrl::FullyDecoded);
    if (names != QSet<QString>{"code", "state"} || !CorvathNativeSessionV3::isTokenShaped(code))
        throw invalid();
    return code;
}

QCoro::Task<CorvathNativeSessionV3> CorvathNativeAuthV3Client::exchange(CorvathNativeAuthorizationFlowV3 flow, QString callbackURL) const
{
    const QString code = authorizationCode(flow, callbackURL);
    const TokenRequest request{QStringLiteral("authorization_code"), clientId, redirectURI, code, flow.verifier, std::nullopt};
    const std::shared_ptr<platform::CancellationToken> noCancellation;
    const TokenData token = co_await tokenRequest(request, noCancellation);
    const CorvathNativeUserV3 user = co_await me(token.accessToken);
    co_return nativeSession(token, user);
}

// Session upkeep

QCoro::Task<CorvathNativeSessionV3> CorvathNativeAuthV3Client::refresh(CorvathNativeSessionV3 session,
                                                                       std::shared_ptr<platform::CancellationToken> cancellation) const
{
    validateBoundSession(session);
    const TokenRequest request{QStringLiteral("refresh_token"), clientId, std::nullopt, std::nullopt, std::nullopt,
                               session.refreshToken};
    const TokenData token = co_await tokenRequest(request, cancellation);
    co_return nativeSession(token, session.user);
}

QCoro::Task<void> CorvathNativeAuthV3Client::revoke(CorvathNativeSessionV3 session) const
{
    validateBoundSession(session);
    const QString path = QStringLiteral("/api/v3/auth/native/revoke");
    const std::optional<QByteArray> body = platform::JsonWriter::compact(RevokeRequest{clientId, session.refreshToken}.toJson());
    co_await performNoContentRequest(path, body, session.accessToken);
}

QCoro::Task<void> CorvathNativeAuthV3Client::logout(CorvathNativeSessionV3 session) const
{
    validateBoundSession(session);
    const QString path = QStringLiteral("/api/v3/auth/native/logout");
    const std::optional<QByteArray> noBody;
    co_await performNoContentRequest(path, noBody, session.accessToken);
}

void CorvathNativeAuthV3Client::validateBoundSession(const CorvathNativeSessionV3 &session) const
{
    if (!session.isUsable(m_environmentID))
        throw CorvathNativeAuthV3Error::invalidServerResponse();
}

// Tokens and identities

QCoro::Task<TokenData> CorvathNativeAuthV3Client::tokenRequest(const TokenRequest &request,
                                                               const std::shared_ptr<platform::CancellationToken> &cancellation) const
{
    const Exchange send{"POST", QStringLiteral("/api/v3/auth/native/token"), platform::JsonWriter::compact(request.toJson()), {},
                        cancellation};
    const platform::HttpResponse answer = co_await performRequest(send);
    requireJSONSuccess(answer.body, answer);
    const TokenData token = decoded<TokenData>(answer.body);
    const bool accepted = token.tokenType == QLatin1String("Bearer") && token.identityType == QLatin1String("user")
        && token.clientId == clientId && token.audience == audience && CorvathNativeSessionV3::isTokenShaped(token.accessToken)
        && CorvathNativeSessionV3::isTokenShaped(token.refreshToken) && token.expiresIn > 0 && token.refreshExpiresIn > 0;
    if (!accepted)
        throw CorvathNativeAuthV3Error::invalidServerResponse();
    co_return TokenData(token);
}

QCoro::Task<CorvathNativeUserV3> CorvathNativeAuthV3Client::me(const QString &accessToken) const
{
    const Exchange lookup{"GET", QStringLiteral("/api/v3/auth/native/me"), std::nullopt,
                          {{"Authorization", "Bearer " + accessToken.toUtf8()}}, {}};
    const platform::HttpResponse answer = co_await performRequest(lookup);
    requireJSONSuccess(answer.body, answer);
    const NativeIdentityV3Data identity = decoded<NativeIdentityV3Data>(answer.body);
    const qint64 now = m_now();
    const std::optional<qint64> latestIssue = plus(now, 300);
    const NativeIdentityTokenV3Data &token = identity.token;
    const bool accepted = token.clientId == clientId && token.audience == audience && latestIssue && token.issuedAt >= 1
        && token.issuedAt <= *latestIssue && token.issuedAt < token.expiresAt && now < token.expiresAt
        && !identity.user.userId.isEmpty() && !identity.user.email.isEmpty();
    if (!accepted)
        throw CorvathNativeAuthV3Error::invalidServerResponse();
    co_return CorvathNativeUserV3{identity.user.userId, identity.user.email, identity.user.displayName};
}

CorvathNativeSessionV3 CorvathNativeAuthV3Client::nativeSession(const TokenData &token, const CorvathNativeUserV3 &user) const
{
    const qint64 now = m_now();
    const std::optional<qint64> accessExpiresAt = plus(now, token.expiresIn);
    const std::optional<qint64> refreshExpiresAt = plus(now, token.refreshExpiresIn);
    if (!accessExpiresAt || !refreshExpiresAt || now >= *accessExpiresAt || now >= *refreshExpiresAt)
        throw CorvathNativeAuthV3Error::invalidServerResponse();
    return {CorvathNativeSessionV3::currentProtocolVersion,
            token.identityType,
            token.accessToken,
            *accessExpiresAt,
            token.refreshToken,
            *refreshExpiresAt,
            token.clientId,
            token.audience,
            m_environmentID,
            user};
}

// Transport

QCoro::Task<platform::HttpResponse> CorvathNativeAuthV3Client::performRequest(const Exchange &call) const
{
    platform::HttpRequest request = CorvathV3Request::make(m_baseURL, call.method, call.path, requestTimeout, call.cancellation);
    if (call.body) {
        request.headers.append(qMakePair(QByteArray("Content-Type"), QByteArray("application/json")));
        request.body = *call.body;
    }
    for (const auto &[name, value] : call.headers)
        setHeader(request.headers, name, value);
    const QUrl sent = request.url;
    platform::HttpResult result = co_await m_http->send(std::move(request));
    auto *response = std::get_if<platform::HttpResponse>(&result);
    if (!response)
        throw CorvathNativeAuthV3Error::network(L("error.net.generic"));
    if (response->url != sent)
        throw CorvathNativeAuthV3Error::invalidServerResponse();
    co_return std::move(*response);
}

QCoro::Task<void> CorvathNativeAuthV3Client::performNoContentRequest(const QString &path, const std::optional<QByteArray> &body,
                                                                     const QString &accessToken) const
{
    const Exchange send{"POST", path, body, {{"Authorization", "Bearer " + accessToken.toUtf8()}}, {}};
    const platform::HttpResponse answer = co_await performRequest(send);
    if (answer.status == 204 && answer.body.isEmpty())
        co_return;
    if (answer.status < 200 || answer.status > 299)
        throw problem(answer.body, answer);
    throw CorvathNativeAuthV3Error::invalidServerResponse();
}

QByteArray CorvathNativeAuthV3Client::origin() const
{
    QString text = m_baseURL.toString(QUrl::FullyEncoded);
    while (text.endsWith(QLatin1Char('/')))
        text.chop(1);
    return text.toUtf8();
}

QUrl CorvathNativeAuthV3Client::url(const QString &path) const
{
    return CorvathV3Request::url(m_baseURL, path);
}

// Answer checks

QString CorvathNativeAuthV3Client::codeChallenge(const QString &verifier)
{
    const QByteArray digest = platform::Crypto::digest(platform::Crypto::Digest::sha256, verifier.toUtf8());
    return QString::fromLatin1(digest.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

CorvathNativeAuthV3Error CorvathNativeAuthV3Client::problem(const QByteArray &body, const platform::HttpResponse &response)
{
    if (const auto document = CorvathProblemV3::read(body, response))
        return CorvathNativeAuthV3Error::server(document->status, document->code, document->detail);
    return CorvathNativeAuthV3Error::invalidServerResponse();
}

void CorvathNativeAuthV3Client::requireJSONSuccess(const QByteArray &body, const platform::HttpResponse &response)
{
    if (response.status != 200)
        throw problem(body, response);
    if (response.mediaType() != "application/json")
        throw CorvathNativeAuthV3Error::invalidServerResponse();
}

QString CorvathNativeAuthV3Client::secureBase64URL(int byteCount)
{
    try {
        const QByteArray bytes = platform::Crypto::randomBytes(byteCount);
        return QString::fromLatin1(bytes.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
    } catch (const std::runtime_error &) {
        throw CorvathNativeAuthV3Error::invalidAuthorizationResponse();
    }
}

} // namespace tavrix
