#pragma once

#include "DAVev/Net/CorvathNativeAuthV3Error.h"

#include <QByteArray>
#include <QString>

namespace tavrix {

namespace platform {
struct HttpResponse;
}

// The client of the web service's sign-in endpoints: its fixed values and the answer checks
// every sign-in exchange runs.
class CorvathNativeAuthV3Client {
public:
    static inline const QString clientId = QStringLiteral("tavrix");
    static inline const QString audience = QStringLiteral("tavrix");
    static inline const QString redirectURI = QStringLiteral("me.melnor.tavrix:/oauth2redirect/corvath");
    static inline const QString callbackScheme = QStringLiteral("me.melnor.tavrix");
    static inline const QString callbackPath = QStringLiteral("/oauth2redirect/corvath");

    // `server` from a valid problem document, else `invalidServerResponse`.
    static CorvathNativeAuthV3Error problem(const QByteArray &body, const platform::HttpResponse &response);
    // Returns for a 200 "application/json" answer; throws what `problem` gives for any other status
    // and `invalidServerResponse` for another media type.
    static void requireJSONSuccess(const QByteArray &body, const platform::HttpResponse &response);
    // `byteCount` secure random bytes as URL-safe Base64 without padding (32 bytes: 43
    // characters); throws `invalidAuthorizationResponse` when the random source fails.
    static QString secureBase64URL(int byteCount);
};

} // namespace tavrix
