#pragma once

#include "Platform/Language/LanguageDetector.h"

#include <QHash>
#include <QStringList>

#include <optional>

namespace tavrix::test {

// Answers from `languages` by exact text, "en" for any other text, or `unavailable` when set;
// records what it was asked and the candidates it was given.
class FakeLanguageDetector final : public platform::LanguageDetector {
public:
    QHash<QString, QString> languages;
    mutable QStringList asked;
    mutable QStringList candidatesGiven;
    std::optional<QString> unavailable;

    platform::Detection detect(const QString &text, const QStringList &candidates) const override
    {
        asked << text;
        candidatesGiven = candidates;
        if (unavailable)
            return platform::DetectionUnavailable{*unavailable};
        return languages.value(text, QStringLiteral("en"));
    }
};

} // namespace tavrix::test
