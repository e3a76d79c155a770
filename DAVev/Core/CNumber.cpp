#include "DAVev/Core/CNumber.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>

namespace tavrix {

QString CNumber::fixed(double value, int decimals)
{
    if (!std::isfinite(value))
        return std::isnan(value) ? QStringLiteral("nan") : QString::fromLatin1(value < 0 ? "-inf" : "inf");
    // Room for the 309 digits of the largest double before the point and the decimals after it.
    std::array<char, 400> text{};
    const int precision = std::clamp(decimals, 0, 60);
    const auto [end, error] = std::to_chars(text.data(), text.data() + text.size(), value, std::chars_format::fixed, precision);
    if (error != std::errc())
        return {};
    return QString::fromLatin1(text.data(), end - text.data());
}

} // namespace tavrix
