#include "DAVev/Calendar/Holidays.h"

#include "DAVev/Calendar/DateKey.h"
#include "DAVev/Calendar/ResourceJson.h"
#include "DAVev/Core/ModuleBundle.h"
#include "Platform/Files/Utf8.h"

namespace tavrix {

namespace {

// Any member that is not a text fails the whole file.
std::map<QString, QString> readDays(const QString &path)
{
    const auto document = ResourceJson::readObject(path);
    if (!document)
        return {};
    std::map<QString, QString> days;
    for (const auto &[key, value] : document->items()) {
        if (!value.is_string())
            return {};
        days.emplace(platform::Utf8::text(key), platform::Utf8::text(value.get_ref<const std::string &>()));
    }
    return days;
}

} // namespace

Holidays::Holidays(const QString &path) : m_days(readDays(path)) {}

const Holidays &Holidays::shared()
{
    static const Holidays table(ModuleBundle::get().resourcePath(QStringLiteral("china-holidays.json")));
    return table;
}

std::optional<HolidayKind> Holidays::kindOf(const QDateTime &date) const
{
    const auto found = m_days.find(DateKey::of(date));
    if (found == m_days.end())
        return std::nullopt;
    if (found->second == QLatin1String("off"))
        return HolidayKind::rest;
    if (found->second == QLatin1String("work"))
        return HolidayKind::work;
    return std::nullopt;
}

} // namespace tavrix
