#pragma once

#include <QString>
#include <QUrl>

namespace tavrix {

// The one deployment of the web service this process talks to, chosen at start-up.
struct CorvathV3Environment {
    QString mode;             // "production", "staging" or "development"
    QUrl baseURL;             // canonical https origin, no trailing "/"
    QString storageNamespace; // "production", or 20 hex digits derived from the origin

    bool operator==(const CorvathV3Environment &other) const
    {
        return mode == other.mode && baseURL.toString() == other.baseURL.toString()
            && storageNamespace == other.storageNamespace;
    }
};

} // namespace tavrix
