#include "DAVev/Translate/TranslateTarget.h"

#include "DAVev/Core/L10n.h"

#include <algorithm>

namespace tavrix {

QList<TranslateTarget> TranslateTarget::all()
{
    return {
        {autoId, L("translate.lang.auto")},
        {QStringLiteral("zh-Hans"), L("translate.lang.zh")},
        {QStringLiteral("en"), QStringLiteral("English")},
        {QStringLiteral("ja"), QStringLiteral("日本語")},
        {QStringLiteral("ko"), QStringLiteral("한국어")},
    };
}

namespace {

QString languageCode(const QString &identifier)
{
    return identifier.section(QLatin1Char('-'), 0, 0);
}

bool knows(const QList<platform::KnownPair> &known, const QString &source, const QString &target, bool installedOnly)
{
    return std::any_of(known.begin(), known.end(), [&](const platform::KnownPair &each) {
        return each.pair.source == source && each.pair.target == languageCode(target) && (each.installed || !installedOnly);
    });
}

} // namespace

QString resolveTarget(const QString &selection, const QString &sourceId, const QList<platform::KnownPair> &known)
{
    if (selection != TranslateTarget::autoId)
        return selection;
    QString language = languageCode(sourceId);
    if (language.isEmpty())
        language = QStringLiteral("en");
    const QString target = language.startsWith(QLatin1String("zh")) ? QStringLiteral("en") : QStringLiteral("zh-Hans");
    const QString english = QStringLiteral("en");
    if (knows(known, language, target, true))
        return target;
    if (knows(known, language, english, true) || (!knows(known, language, target, false) && knows(known, language, english, false)))
        return english;
    return target;
}

} // namespace tavrix
