#pragma once

#include <QString>

namespace tavrix::platform {
class Bundle;
}

namespace tavrix {

// The product's name and the version and build of the running application, read from the
// resource bundle's Info.json at each access.
class AppInfo {
public:
    static QString name() { return QStringLiteral("Tavrix"); }
    static QString version();
    static QString build();

    // "CFBundleShortVersionString" when it is a text, otherwise "0.1.0".
    static QString version(const platform::Bundle &bundle);
    // "CFBundleVersion" when it is a text, otherwise "0".
    static QString build(const platform::Bundle &bundle);
};

} // namespace tavrix
