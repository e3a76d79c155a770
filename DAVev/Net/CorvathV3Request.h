#pragma once

#include "Platform/Net/HttpTypes.h"

#include <QString>
#include <QUrl>

#include <memory>

namespace tavrix {

// What every request to the web service shares, whichever client sends it.
struct CorvathV3Request {
    // `baseURL` with each non-empty "/"-separated piece of `path` appended as one
    // percent-encoded path component.
    static QUrl url(const QUrl &baseURL, const QString &path);
    // A request to `path` with the header fields every request starts with: Accept,
    // Accept-Language ("zh" for either Chinese interface, else "en") and Cache-Control.
    static platform::HttpRequest make(const QUrl &baseURL, const QByteArray &method, const QString &path, double timeoutSeconds,
                                      std::shared_ptr<platform::CancellationToken> cancellation);
};

} // namespace tavrix
