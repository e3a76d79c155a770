#include "DAVev/Translate/TranslateTarget.h"

#include "DAVev/Core/L10n.h"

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

QString resolveTarget(const QString &selection, const QString &sourceId)
{
    if (selection != TranslateTarget::autoId)
        return selection;
    QString language = sourceId.section(QLatin1Char('-'), 0, 0);
    if (language.isEmpty())
        language = QStringLiteral("en");
    return language.startsWith(QLatin1String("zh")) ? QStringLiteral("en") : QStringLiteral("zh-Hans");
}

} // namespace tavrix
