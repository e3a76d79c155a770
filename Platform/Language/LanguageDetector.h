#pragma once

#include <QString>
#include <QStringList>

#include <variant>

namespace tavrix::platform {

// The detector could not run; why, for the user.
struct DetectionUnavailable {
    QString reason;

    bool operator==(const DetectionUnavailable &) const = default;
};
using Detection = std::variant<QString, DetectionUnavailable>;

// Names the dominant language of a text.
class LanguageDetector {
public:
    virtual ~LanguageDetector() = default;

    // A BCP 47 identifier ("zh-Hans", "zh-Hant", "ja", "es"); "en" when no language is found.
    // A text too short to name its language is weighed against `candidates` (language codes,
    // "es"), the languages this machine can translate, first.
    virtual Detection detect(const QString &text, const QStringList &candidates) const = 0;
};

} // namespace tavrix::platform
