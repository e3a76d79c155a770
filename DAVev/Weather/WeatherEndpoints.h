#pragma once

#include <QString>
#include <QUrl>

namespace tavrix {

// The origins of the forecast and geocoding services. Paths and queries are fixed by the
// callers; only the origins can be replaced, for tests, through TAVRIX_WEATHER_BASE and
// TAVRIX_GEOCODING_BASE.
struct WeatherEndpoints {
    QUrl forecast = QUrl(QStringLiteral("https://api.open-meteo.com"));
    QUrl geocoding = QUrl(QStringLiteral("https://geocoding-api.open-meteo.com"));

    // A variable that is not an https origin is ignored with one error line.
    static WeatherEndpoints fromEnvironment();
    // "https://host" or "https://host:port", nothing else; an invalid URL otherwise.
    static QUrl origin(const QString &text);
    // The origin followed by the fixed path and the already encoded query.
    static QUrl address(const QUrl &origin, const char *path, const QByteArray &encodedQuery);
};

} // namespace tavrix
