#pragma once

#include "Platform/Language/Translator.h"

#include <QList>
#include <QString>

namespace tavrix {

// One choice of the translation panel's target picker.
struct TranslateTarget {
    QString id;
    QString label;

    bool operator==(const TranslateTarget &) const = default;

    static inline const QString autoId = QStringLiteral("auto");

    // "auto", "zh-Hans", "en", "ja", "ko", built on each call so the labels follow the
    // interface language.
    static QList<TranslateTarget> all();
};

// The language `selection` translates `sourceId` into: the selection unchanged, or with "auto"
// Chinese (any script) into English and every other language into Simplified Chinese. Where
// `known` has no installed pair from the source into that language, "auto" takes English when
// the engine knows a pair from the source into English (installed, or to be named by its
// package).
QString resolveTarget(const QString &selection, const QString &sourceId, const QList<platform::KnownPair> &known);

} // namespace tavrix
