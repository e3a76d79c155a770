#include "DAVev/Weather/WeatherEndpoints.h"

#include "DAVev/Core/Log.h"

namespace tavrix {

namespace {

void replaceFromEnvironment(QUrl &target, const char *variable)
{
    const QString value = qEnvironmentVariable(variable);
    if (value.isEmpty())
        return;
    const QUrl replacement = WeatherEndpoints::origin(value);
    if (!replacement.isValid()) {
        Log::error(QStringLiteral("weather"), QStringLiteral("%1 is not an https origin such as https://host:8443; using %2")
                                                  .arg(QString::fromLatin1(variable), target.toString()));
        return;
    }
    target = replacement;
}

} // namespace

WeatherEndpoints WeatherEndpoints::fromEnvironment()
{
    WeatherEndpoints endpoints;
    replaceFromEnvironment(endpoints.forecast, "TAVRIX_WEATHER_BASE");
    replaceFromEnvironment(endpoints.geocoding, "TAVRIX_GEOCODING_BASE");
    return endpoints;
}

QUrl WeatherEndpoints::origin(const QString &text)
{
    const QUrl url(text, QUrl::StrictMode);
    const bool isOrigin = url.isValid() && url.scheme() == QLatin1String("https") && !url.host().isEmpty()
        && url.userInfo().isEmpty() && (url.path().isEmpty() || url.path() == QLatin1String("/")) && !url.hasQuery()
        && !url.hasFragment();
    if (!isOrigin)
        return {};
    QUrl out;
    out.setScheme(url.scheme());
    out.setHost(url.host());
    out.setPort(url.port());
    return out;
}

QUrl WeatherEndpoints::address(const QUrl &origin, const char *path, const QByteArray &encodedQuery)
{
    return QUrl::fromEncoded(origin.toEncoded() + path + '?' + encodedQuery, QUrl::StrictMode);
}

} // namespace tavrix
