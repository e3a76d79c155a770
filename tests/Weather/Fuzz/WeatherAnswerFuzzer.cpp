// Feeds arbitrary bytes to the readers of the weather services' answers: the forecast, with the
// snapshot the panel is drawn from, and the geocoding answer of the city search. The first byte
// picks the reader (its value modulo 2). A reader may refuse the bytes with `JsonReader::Error`,
// as the services expect, but must never crash, throw anything else, trip a sanitizer or hang.
#include "DAVev/Core/JsonReader.h"
#include "DAVev/Weather/OMForecast.h"
#include "DAVev/Weather/OMGeo.h"
#include "DAVev/Weather/WeatherSnapshot.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

using namespace tavrix;

namespace {

void require(bool condition, const char *what)
{
    if (!condition) {
        std::fprintf(stderr, "invariant broken: %s\n", what);
        std::abort();
    }
}

void readForecast(const QByteArray &bytes)
{
    try {
        const OMForecast forecast = OMForecast::decode(bytes);
        // 1 May 2024 12:00 UTC, for an answer whose own time is unreadable.
        const WeatherSnapshot snapshot = WeatherSnapshot::build(forecast, QStringLiteral("Shanghai"), 1714564800);
        require(snapshot.hours.size() <= 24, "at most a day of hours");
        require(snapshot.days.size() <= forecast.daily.time.size(), "no more days than the answer has");
    } catch (const JsonReader::Error &) {
    }
}

void readPlaces(const QByteArray &bytes)
{
    try {
        OMGeo::decode(bytes);
    } catch (const JsonReader::Error &) {
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size == 0)
        return 0;
    const QByteArray rest(reinterpret_cast<const char *>(data) + 1, qsizetype(size - 1));
    if (data[0] % 2 == 0)
        readForecast(rest);
    else
        readPlaces(rest);
    return 0;
}
