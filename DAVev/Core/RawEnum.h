#pragma once

#include <QString>
#include <QStringView>

#include <array>
#include <optional>
#include <utility>

namespace tavrix {

// Text raw values for enumerations whose cases the tools list in menus: each case has one
// fixed text, cases keep their declaration order, and only an exact, case-sensitive match of
// a raw value builds a case. An enumeration takes part by specialising `RawValues` with a
// `cases` array of (case, raw value) pairs in declaration order.
template <typename Enum>
struct RawValues;

template <typename Enum>
constexpr auto allCases()
{
    std::array<Enum, RawValues<Enum>::cases.size()> out{};
    for (std::size_t i = 0; i < out.size(); ++i)
        out[i] = RawValues<Enum>::cases[i].first;
    return out;
}

template <typename Enum>
QString rawValue(Enum value)
{
    for (const auto &[candidate, text] : RawValues<Enum>::cases) {
        if (candidate == value)
            return QString::fromUtf8(text);
    }
    return {};
}

template <typename Enum>
std::optional<Enum> fromRawValue(QStringView text)
{
    for (const auto &[candidate, raw] : RawValues<Enum>::cases) {
        if (text == QString::fromUtf8(raw))
            return candidate;
    }
    return std::nullopt;
}

} // namespace tavrix
