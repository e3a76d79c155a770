#pragma once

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
// Chinese (any script) into English and every other language into Simplified Chinese.
QString resolveTarget(const QString &selection, const QString &sourceId);

} // namespace tavrix
