#pragma once

#include "Platform/Net/HttpTypes.h"

#include <QString>
#include <QUrl>

namespace tavrix {

// What every request to the web service shares, whichever client sends it.
struct CorvathV3Request {
    // `baseURL` with each non-empty "/"-separated piece of `path` appended as one
    // percent-encoded path component.
    static QUrl url(const QUrl &baseURL, const QString &path);
    // Accept, Accept-Language ("zh" for either Chinese interface, else "en") and Cache-Control,
    // in this order.
    static platform::HttpHeaders commonHeaders();
};

} // namespace tavrix
