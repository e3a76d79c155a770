#include "DAVev/Weather/CitySearch.h"

#include "DAVev/Core/Graphemes.h"
#include "DAVev/Core/JsonReader.h"
#include "DAVev/Core/SystemLocale.h"
#include "Platform/Net/HttpTransport.h"

#include <QRegularExpression>

#include <algorithm>

namespace tavrix {

namespace {

// Blanks and tabs, not line breaks.
QString trimmed(const QString &text)
{
    const auto blank = [](QChar c) { return c == QLatin1Char('\t') || c.category() == QChar::Separator_Space; };
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && blank(text[begin]))
        ++begin;
    while (end > begin && blank(text[end - 1]))
        --end;
    return text.mid(begin, end - begin);
}

QString dedupKey(const OMPlace &place)
{
    QStringList parts{place.name};
    for (const auto &part : {place.admin2, place.admin1, place.country}) {
        if (part)
            parts << *part;
    }
    return parts.join(QLatin1Char('|'));
}

// An answer that cannot be read adds no places; nothing is reported.
std::vector<OMPlace> decodedPlaces(const QByteArray &body)
{
    try {
        return OMGeo::decode(body).results.value_or(std::vector<OMPlace>{});
    } catch (const JsonReader::Error &) {
        return {};
    }
}

GeoResult resultOf(const OMPlace &place)
{
    return {QUuid::createUuid(), CitySearch::label(place), SavedPlace{place.name, place.latitude, place.longitude}};
}

} // namespace

QString CitySearch::language()
{
    return SystemLocale::language(SystemLocale::name("LC_MESSAGES")) == QLatin1String("zh") ? QStringLiteral("zh")
                                                                                            : QStringLiteral("en");
}

QStringList CitySearch::variants(const QString &trimmedQuery)
{
    static const QRegularExpression han(QStringLiteral("\\p{Han}"));
    static const QStringList suffixes{QStringLiteral("市"), QStringLiteral("区"), QStringLiteral("縣"), QStringLiteral("县"),
                                      QStringLiteral("州"), QStringLiteral("盟"), QStringLiteral("旗"), QStringLiteral("省")};
    QStringList out{trimmedQuery};
    const bool hasSuffix = std::any_of(suffixes.begin(), suffixes.end(),
                                       [&](const QString &suffix) { return trimmedQuery.endsWith(suffix); });
    if (han.match(trimmedQuery).hasMatch() && !hasSuffix)
        out << trimmedQuery + QStringLiteral("市");
    return out;
}

std::vector<OMPlace> CitySearch::rank(const std::vector<OMPlace> &places)
{
    std::vector<OMPlace> unique;
    QHash<QString, std::size_t> indexByKey;
    for (const OMPlace &place : places) {
        const QString key = dedupKey(place);
        const auto found = indexByKey.constFind(key);
        if (found == indexByKey.cend()) {
            indexByKey.insert(key, unique.size());
            unique.push_back(place);
        } else if (place.population.value_or(0) > unique[*found].population.value_or(0)) {
            unique[*found] = place;
        }
    }
    std::stable_sort(unique.begin(), unique.end(), [](const OMPlace &a, const OMPlace &b) {
        const auto populationA = a.population.value_or(0);
        const auto populationB = b.population.value_or(0);
        if (populationA != populationB)
            return populationA > populationB;
        return Graphemes::split(a.name).size() < Graphemes::split(b.name).size();
    });
    return unique;
}

QString CitySearch::label(const OMPlace &place)
{
    std::optional<QString> region = place.admin1;
    if (region) {
        const qsizetype cut = region->indexOf(QStringLiteral(" or "));
        if (cut >= 0)
            region = region->left(cut);
    }
    QStringList taken;
    for (const std::optional<QString> &candidate : {std::optional(place.name), place.admin2, region, place.country}) {
        if (candidate && !candidate->isEmpty() && !taken.contains(*candidate))
            taken << *candidate;
    }
    return taken.join(QStringLiteral(" · "));
}

QCoro::Task<CitySearchAnswer> CitySearch::geocode(platform::HttpTransport &http, WeatherEndpoints endpoints, QString query,
                                                  QString language)
{
    const QString name = trimmed(query);
    if (name.isEmpty())
        co_return CitySearchAnswer{};
    std::vector<OMPlace> combined;
    std::optional<platform::HttpError> failure;
    bool answered = false;
    // One after the other: the second variant is asked even when the first failed.
    for (const QString &variant : variants(name)) {
        auto fetched = co_await fetchGeo(http, endpoints.geocoding, variant, language);
        if (auto *error = std::get_if<platform::HttpError>(&fetched)) {
            failure = *error;
            continue;
        }
        answered = true;
        const auto &places = std::get<std::vector<OMPlace>>(fetched);
        combined.insert(combined.end(), places.begin(), places.end());
    }
    const std::vector<OMPlace> ranked = rank(combined);
    CitySearchAnswer out;
    for (std::size_t i = 0; i < ranked.size() && i < std::size_t(maxResults); ++i)
        out.places.push_back(resultOf(ranked[i]));
    if (!answered)
        out.failure = failure;
    co_return out;
}

QCoro::Task<std::variant<std::vector<OMPlace>, platform::HttpError>> CitySearch::fetchGeo(platform::HttpTransport &http, QUrl origin,
                                                                                          QString name, QString language)
{
    platform::HttpRequest request;
    request.url = WeatherEndpoints::address(origin, "/v1/search",
                                            "name=" + QUrl::toPercentEncoding(name) + "&count=10&language="
                                                + QUrl::toPercentEncoding(language));
    request.timeoutSeconds = timeoutSeconds;
    const platform::HttpResult result = co_await http.send(request);
    if (const auto *error = std::get_if<platform::HttpError>(&result))
        co_return *error;
    co_return decodedPlaces(std::get<platform::HttpResponse>(result).body);
}

} // namespace tavrix
