#pragma once

#include <QString>
#include <QUrl>

namespace tavrix {

// One web sign-in attempt with its proof key. Holds the verifier, so it lives in memory for
// that attempt only and is never written anywhere.
struct CorvathNativeAuthorizationFlowV3 {
    QUrl authorizationURL;
    QString redirectURI;
    QString callbackScheme;
    QString verifier;
    QString state;

    bool operator==(const CorvathNativeAuthorizationFlowV3 &) const = default;
};

} // namespace tavrix
