#pragma once

#include "Platform/Runtime/Preferences.h"

#include <QByteArray>
#include <QString>

#include <map>
#include <optional>

namespace tavrix::platform {

// The preferences file: one JSON object whose members are {"type": …, "value": …}, so that a
// value keeps its type. A member of an unknown type or shape is skipped; a file that is not
// such an object gives nothing.
class PreferencesDocument {
public:
    using Values = std::map<QString, Preferences::Value>;

    static QByteArray encode(const Values &values);
    static std::optional<Values> decode(const QByteArray &bytes);
};

} // namespace tavrix::platform
