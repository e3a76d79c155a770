#include "DAVev/Net/CorvathV3APIClient.h"

#include "DAVev/Core/L10n.h"
#include "DAVev/Net/CorvathNativeAuthV3Error.h"
#include "DAVev/Net/CorvathProblemV3.h"
#include "DAVev/Net/CorvathV3AuthorizationSource.h"
#include "DAVev/Net/CorvathV3Configuration.h"
#include "DAVev/Net/CorvathV3Request.h"
#include "Platform/Files/JsonInput.h"
#include "Platform/Files/JsonWriter.h"
#include "Platform/Net/HttpTransport.h"

#include <QtGlobal>

#include <algorithm>

namespace tavrix {

CorvathV3APIClient::CorvathV3APIClient(const QUrl &baseURL, CorvathV3AuthorizationSource &sessions,
                                       platform::HttpTransport &http)
    : m_sessions(sessions), m_http(http)
{
    const std::optional<QUrl> canonical = CorvathV3Configuration::validatedBaseURL(baseURL.toString());
    if (!canonical)
        qFatal("CorvathV3APIClient needs a canonical https origin");
    if (CorvathV3Configuration::storageNamespace(*canonical) != sessions.environmentID())
        qFatal("CorvathV3APIClient and its session controller serve different environments");
    m_baseURL = *canonical;
}

QCoro::Task<nlohmann::json> CorvathV3APIClient::send(Call call)
{
    co_return co_await exchange(call);
}

QCoro::Task<nlohmann::json> CorvathV3APIClient::exchange(const Call &call)
{
    if (call.idempotencyKey && !validIdempotencyKey(*call.idempotencyKey))
        throw CorvathV3APIError::invalidResponse();
    const QByteArray body = call.body ? platform::JsonWriter::compact(*call.body) : QByteArray();
    const AuthorizationContext context = co_await authorize(call.authorization);
    const std::optional<QString> token = context.accessToken;
    platform::HttpResponse response = co_await rawRequest(call, body, token);
    if (response.status == 401) {
        const CorvathV3APIError rejection = problem(response);
        if (rejection.kind() != CorvathV3APIError::Kind::http || rejection.status() != 401)
            throw rejection;
        AuthorizationContext renewed;
        try {
            renewed = co_await m_sessions.authorizationContextAfterUnauthorized(context);
        } catch (...) {
            throw map(std::current_exception());
        }
        const std::optional<QString> renewedToken = renewed.accessToken;
        response = co_await rawRequest(call, body, renewedToken);
    }
    co_return decode(response);
}

QCoro::Task<nlohmann::json> CorvathV3APIClient::publicGetJSON(QString path)
{
    Call call;
    call.path = std::move(path);
    const QByteArray noBody;
    const std::optional<QString> noToken;
    const platform::HttpResponse response = co_await rawRequest(call, noBody, noToken);
    co_return decode(response);
}

QCoro::Task<AuthorizationContext> CorvathV3APIClient::authorize(const std::optional<AuthorizationContext> &given)
{
    try {
        if (given) {
            co_await m_sessions.requireCurrentAuthorizationContext(*given);
            co_return *given;
        }
        co_return co_await m_sessions.authorizationContext(minimumValidity);
    } catch (...) {
        throw map(std::current_exception());
    }
}

QCoro::Task<platform::HttpResponse> CorvathV3APIClient::rawRequest(const Call &call, const QByteArray &body,
                                                                  const std::optional<QString> &token)
{
    platform::HttpRequest request = CorvathV3Request::make(m_baseURL, call.method, call.path, requestTimeout, call.cancellation);
    if (token)
        request.headers.append(qMakePair(QByteArray("Authorization"), "Bearer " + token->toUtf8()));
    if (call.idempotencyKey)
        request.headers.append(qMakePair(QByteArray("Idempotency-Key"), call.idempotencyKey->toUtf8()));
    if (call.body) {
        request.headers.append(qMakePair(QByteArray("Content-Type"), QByteArray("application/json")));
        request.body = body;
    }
    platform::HttpResult result = co_await m_http.send(std::move(request));
    if (auto *response = std::get_if<platform::HttpResponse>(&result))
        co_return std::move(*response);
    throw CorvathV3APIError::network(L("error.net.generic"));
}

nlohmann::json CorvathV3APIClient::decode(const platform::HttpResponse &response)
{
    if (response.status != 200)
        throw problem(response);
    if (response.mediaType() != "application/json")
        throw CorvathV3APIError::invalidResponse();
    std::optional<nlohmann::json> answer = platform::JsonInput::parse(response.body);
    if (!answer)
        throw CorvathV3APIError::invalidResponse();
    return std::move(*answer);
}

CorvathV3APIError CorvathV3APIClient::map(std::exception_ptr error)
{
    try {
        std::rethrow_exception(error);
    } catch (const CorvathV3APIError &apiError) {
        return apiError;
    } catch (const CorvathNativeAuthV3Error &authError) {
        if (authError.kind() == CorvathNativeAuthV3Error::Kind::server)
            return CorvathV3APIError::http(authError.status(), authError.code(), authError.message(), QStringLiteral("native-auth"));
        if (authError.kind() == CorvathNativeAuthV3Error::Kind::network)
            return CorvathV3APIError::network(authError.message());
    } catch (...) {
    }
    return CorvathV3APIError::invalidResponse();
}

CorvathV3APIError CorvathV3APIClient::problem(const platform::HttpResponse &response)
{
    if (const auto document = CorvathProblemV3::read(response.body, response))
        return CorvathV3APIError::http(document->status, document->code, document->detail, document->requestId);
    return CorvathV3APIError::invalidResponse();
}

bool CorvathV3APIClient::validIdempotencyKey(const QString &key)
{
    const qsizetype bytes = key.toUtf8().size();
    if (bytes < 16 || bytes > 128)
        return false;
    return std::all_of(key.cbegin(), key.cend(), [](QChar c) { return c.unicode() >= 0x21 && c.unicode() <= 0x7E; });
}

QUrl CorvathV3APIClient::url(const QString &path) const
{
    return CorvathV3Request::url(m_baseURL, path);
}

} // namespace tavrix
