#pragma once

#include "Platform/Runtime/Preferences.h"

#include <QByteArray>
#include <QString>

#include <map>
#include <optional>

namespace tavrix::platform {

// The preferences file: one JSON object whose members are {"type": …, "value": …}, so that a
// value keeps its type. A member of an unknown type or shape (written by a newer version, or
// by hand) is not a value, but it is kept as it stands so that a write does not lose it; a
// file that is not such an object gives nothing.
class PreferencesDocument {
public:
    using Values = std::map<QString, Preferences::Value>;
    // The members that are no value, each as its JSON text.
    using Unknown = std::map<QString, QByteArray>;

    static QByteArray encode(const Values &values, const Unknown &unknown = {});
    static std::optional<Values> decode(const QByteArray &bytes, Unknown *unknown = nullptr);
};

} // namespace tavrix::platform
