#include "DAVev/Core/SystemLocale.h"

#include <unicode/locid.h>

namespace tavrix {

namespace {

// The encoding and the modifier say nothing of language or place.
icu::Locale localeOf(const QString &posixName)
{
    QString name = posixName;
    name = name.left(name.indexOf(QLatin1Char('@')));
    name = name.left(name.indexOf(QLatin1Char('.')));
    if (name == QLatin1String("C") || name == QLatin1String("POSIX"))
        name.clear();
    return icu::Locale(name.toUtf8().constData());
}

} // namespace

QString SystemLocale::name(const char *category)
{
    for (const char *variable : {"LC_ALL", category, "LANG"}) {
        const QString value = qEnvironmentVariable(variable);
        if (!value.isEmpty())
            return value;
    }
    return {};
}

QString SystemLocale::region(const QString &posixName)
{
    return QString::fromLatin1(localeOf(posixName).getCountry());
}

QString SystemLocale::language(const QString &posixName)
{
    return QString::fromLatin1(localeOf(posixName).getLanguage());
}

} // namespace tavrix
