#pragma once

#include "Platform/Language/LanguageDetector.h"

#include <QHash>
#include <QStringList>

namespace tavrix::test {

// Answers from `languages` by exact text, "en" for any other text; records what it was asked
// and the candidates it was given.
class FakeLanguageDetector final : public platform::LanguageDetector {
public:
    QHash<QString, QString> languages;
    mutable QStringList asked;
    mutable QStringList candidatesGiven;

    QString detect(const QString &text, const QStringList &candidates) const override
    {
        asked << text;
        candidatesGiven = candidates;
        return languages.value(text, QStringLiteral("en"));
    }
};

} // namespace tavrix::test
