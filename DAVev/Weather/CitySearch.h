#pragma once

#include "DAVev/Weather/OMGeo.h"
#include "DAVev/Weather/SavedPlace.h"
#include "DAVev/Weather/WeatherEndpoints.h"
#include "Platform/Net/HttpTypes.h"

#include <QCoro/QCoroTask>
#include <QStringList>
#include <QUuid>

#include <optional>
#include <variant>
#include <vector>

namespace tavrix {

namespace platform {
class HttpTransport;
}

// One candidate of a city search.
struct GeoResult {
    QUuid id; // new for every result
    QString displayName;
    SavedPlace place; // the bare name, not the label
};

// What a city search found; `failure` says why it found nothing when no request was answered.
struct CitySearchAnswer {
    std::vector<GeoResult> places;
    std::optional<platform::HttpError> failure;
};

// Turns a typed city name into at most twelve ranked, labelled places through the geocoding
// service. Stateless; a failing request only contributes no places.
class CitySearch {
public:
    static constexpr int maxResults = 12;
    static constexpr double timeoutSeconds = 10;

    static QCoro::Task<CitySearchAnswer> geocode(platform::HttpTransport &http, WeatherEndpoints endpoints, QString query,
                                                 QString language);
    // "zh" when the messages locale (LC_ALL, LC_MESSAGES, LANG) is Chinese, else "en".
    static QString language();

    // The query as typed and, for Han text without an administrative suffix, with 市 added.
    static QStringList variants(const QString &trimmedQuery);
    // Duplicates merged (the more populous copy wins), most populous first, shorter names first.
    static std::vector<OMPlace> rank(const std::vector<OMPlace> &places);
    // Name, district, the first name of the region and country, each once, joined by " · ".
    static QString label(const OMPlace &place);

private:
    // The places of one request, or why there was no answer.
    static QCoro::Task<std::variant<std::vector<OMPlace>, platform::HttpError>> fetchGeo(platform::HttpTransport &http, QUrl origin,
                                                                                         QString name, QString language);
};

} // namespace tavrix
