#pragma once

#include <QString>
#include <QStringList>

namespace tavrix::platform {

// Names the dominant language of a text.
class LanguageDetector {
public:
    virtual ~LanguageDetector() = default;

    // A BCP 47 identifier ("zh-Hans", "zh-Hant", "ja", "es"); "en" when no language is found.
    // A text too short to name its language is weighed against `candidates` (language codes,
    // "es"), the languages this machine can translate, first.
    virtual QString detect(const QString &text, const QStringList &candidates) const = 0;
};

} // namespace tavrix::platform
