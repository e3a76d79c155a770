#pragma once

#include "DAVev/Core/JsonReader.h"
#include "DAVev/Net/AuthorizationContext.h"
#include "DAVev/Net/CorvathV3APIError.h"
#include "Platform/Net/HttpTypes.h"

#include <QCoro/QCoroTask>
#include <QString>
#include <QUrl>

#include <nlohmann/json.hpp>

#include <exception>
#include <memory>
#include <optional>

namespace tavrix {

class CorvathV3AuthorizationSource;

namespace platform {
class HttpTransport;
}

// The one JSON client of the web service's product endpoints. It sends authorised requests over
// the shared transport with the fixed header set, renews the authorisation once after a 401
// that carries a problem document, and accepts only a 200 "application/json" answer that
// decodes into the caller's record. Every failure is one `CorvathV3APIError`. Keeps no state.
class CorvathV3APIClient {
public:
    static constexpr double requestTimeout = 20;
    static constexpr qint64 minimumValidity = 60;

    struct Call {
        QByteArray method = "GET";
        QString path;
        std::optional<nlohmann::json> body;
        std::optional<QString> idempotencyKey;
        // Confirmed with the source, then used as it is; without one the source gives a current one.
        std::optional<AuthorizationContext> authorization;
        std::shared_ptr<platform::CancellationToken> cancellation;
    };

    // `baseURL` must be canonical and `sessions` must serve the same environment.
    CorvathV3APIClient(const QUrl &baseURL, CorvathV3AuthorizationSource &sessions, platform::HttpTransport &http);

    const QUrl &baseURL() const { return m_baseURL; }

    template <typename Record>
    QCoro::Task<Record> publicGet(QString path)
    {
        const nlohmann::json json = co_await publicGetJSON(path);
        co_return decodeRecord<Record>(json);
    }
    template <typename Record>
    QCoro::Task<Record> get(QString path, std::optional<AuthorizationContext> authorization = {})
    {
        return sendFor<Record>(Call{"GET", std::move(path), {}, {}, std::move(authorization), {}});
    }
    template <typename Record>
    QCoro::Task<Record> post(QString path, nlohmann::json body, QString idempotencyKey)
    {
        return sendFor<Record>(Call{"POST", std::move(path), std::move(body), std::move(idempotencyKey), {}, {}});
    }
    template <typename Record>
    QCoro::Task<Record> put(QString path, nlohmann::json body, std::optional<QString> idempotencyKey = {},
                            std::optional<AuthorizationContext> authorization = {})
    {
        return sendFor<Record>(
            Call{"PUT", std::move(path), std::move(body), std::move(idempotencyKey), std::move(authorization), {}});
    }

    // The parsed body of the accepted answer.
    QCoro::Task<nlohmann::json> send(Call call);
    // No authorisation, no renewal.
    QCoro::Task<nlohmann::json> publicGetJSON(QString path);

    // A failure of the authorisation source as the client reports it.
    static CorvathV3APIError map(std::exception_ptr error);
    // `http` from a valid problem document, else `invalidResponse`.
    static CorvathV3APIError problem(const platform::HttpResponse &response);
    // 16 to 128 bytes of printable ASCII without the space.
    static bool validIdempotencyKey(const QString &key);
    // Each non-empty "/"-separated piece of `path` appended as one path component.
    QUrl url(const QString &path) const;

    template <typename Record>
    static Record decodeRecord(const nlohmann::json &json)
    {
        try {
            return Record::fromJson(JsonReader(json));
        } catch (const std::exception &) {
            throw CorvathV3APIError::invalidResponse();
        }
    }

private:
    // The one coroutine of the typed forms; the forms above only hand their call over.
    template <typename Record>
    QCoro::Task<Record> sendFor(Call call)
    {
        const nlohmann::json json = co_await exchange(call);
        co_return decodeRecord<Record>(json);
    }
    QCoro::Task<AuthorizationContext> authorize(const std::optional<AuthorizationContext> &given);
    // GCC 12 mishandles temporaries inside a co_await expression (destroyed twice, or early), so
    // the coroutines below take references and their callers pass named values only.
    QCoro::Task<nlohmann::json> exchange(const Call &call);
    QCoro::Task<platform::HttpResponse> rawRequest(const Call &call, const QByteArray &body, const std::optional<QString> &token);
    static nlohmann::json decode(const platform::HttpResponse &response);

    QUrl m_baseURL;
    CorvathV3AuthorizationSource &m_sessions;
    platform::HttpTransport &m_http;
};

} // namespace tavrix
