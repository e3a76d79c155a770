#pragma once

#include <QString>

namespace tavrix::platform {

// Names the dominant language of a text.
class LanguageDetector {
public:
    virtual ~LanguageDetector() = default;

    // A BCP 47 identifier ("zh-Hans", "zh-Hant", "ja", "es"); "en" when no language is found.
    virtual QString detect(const QString &text) const = 0;
};

} // namespace tavrix::platform
