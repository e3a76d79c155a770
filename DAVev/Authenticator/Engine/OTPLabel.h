#pragma once

#include <QString>

#include <optional>

namespace tavrix {

// A link label "issuer:account": split at its first ":" character, both halves trimmed of
// spaces and tabs (line breaks are kept).
struct OTPLabel {
    QString issuer;
    QString accountName;

    // Nothing when the label holds no ":" of its own (a colon carrying combining marks is
    // another character).
    static std::optional<OTPLabel> split(const QString &label);
};

} // namespace tavrix
