#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

namespace tavrix {

// One match of the geocoding service, with its own field names.
struct OMPlace {
    QString name;
    std::optional<QString> admin1; // state, province
    std::optional<QString> admin2; // county, district
    std::optional<QString> country;
    double latitude = 0;
    double longitude = 0;
    std::optional<std::int64_t> population;
};

// The geocoding service's answer, decoded as strictly as the forecast.
struct OMGeo {
    // Absent when nothing matched.
    std::optional<std::vector<OMPlace>> results;

    // Throws `JsonReader::Error`.
    static OMGeo decode(const QByteArray &body);
};

} // namespace tavrix
