#pragma once

#include "Platform/Language/LanguageDetector.h"

#include <QHash>
#include <QStringList>

namespace tavrix::test {

// Answers from `languages` by exact text, "en" for any other text; records what it was asked.
class FakeLanguageDetector final : public platform::LanguageDetector {
public:
    QHash<QString, QString> languages;
    mutable QStringList asked;

    QString detect(const QString &text) const override
    {
        asked << text;
        return languages.value(text, QStringLiteral("en"));
    }
};

} // namespace tavrix::test
