#include "DAVev/Calendar/HolidayProvider.h"

#include "DAVev/Calendar/DateKey.h"
#include "DAVev/Calendar/ResourceJson.h"
#include "DAVev/Core/ModuleBundle.h"
#include "Platform/Files/Utf8.h"

namespace tavrix {

namespace {

using Days = std::map<QString, std::vector<QString>>;
using Regions = std::map<QString, Days>;

std::optional<std::vector<QString>> readTexts(const nlohmann::json &value)
{
    if (!value.is_array())
        return std::nullopt;
    std::vector<QString> texts;
    for (const auto &item : value) {
        if (!item.is_string())
            return std::nullopt;
        texts.push_back(platform::Utf8::text(item.get_ref<const std::string &>()));
    }
    return texts;
}

std::optional<Days> readDays(const nlohmann::json &section)
{
    if (!section.is_object())
        return std::nullopt;
    Days days;
    for (const auto &[key, value] : section.items()) {
        auto texts = readTexts(value);
        if (!texts)
            return std::nullopt;
        days.emplace(platform::Utf8::text(key), std::move(*texts));
    }
    return days;
}

// Any member of the wrong type fails the whole file.
Regions readRegions(const QString &path)
{
    const auto document = ResourceJson::readObject(path);
    if (!document)
        return {};
    Regions regions;
    for (const auto &[code, section] : document->items()) {
        auto days = readDays(section);
        if (!days)
            return {};
        regions.emplace(platform::Utf8::text(code), std::move(*days));
    }
    return regions;
}

} // namespace

HolidayProvider::HolidayProvider(const QString &path) : m_regions(readRegions(path)) {}

const HolidayProvider &HolidayProvider::shared()
{
    static const HolidayProvider provider(ModuleBundle::get().resourcePath(QStringLiteral("holidays.json")));
    return provider;
}

std::optional<HolidayProvider::Entry> HolidayProvider::holidayOf(const QString &region, const QDateTime &date) const
{
    const auto section = m_regions.find(region.toUpper());
    if (section == m_regions.end())
        return std::nullopt;
    const auto day = section->second.find(DateKey::of(date));
    if (day == section->second.end() || day->second.size() < 2)
        return std::nullopt;
    return Entry{day->second[0], day->second[1]};
}

bool HolidayProvider::hasSection(const QString &region) const
{
    return m_regions.count(region.toUpper()) > 0;
}

} // namespace tavrix
