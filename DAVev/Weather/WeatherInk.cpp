#include "DAVev/Weather/WeatherInk.h"

#include "DAVev/Panel/PanelInk.h"

#include <algorithm>

namespace tavrix {

std::pair<QColor, QColor> WeatherInk::headGradient(const WeatherCondition &condition)
{
    const auto pair = [](double r1, double g1, double b1, double r2, double g2, double b2) {
        return std::pair(PanelInk::rgb(r1, g1, b1), PanelInk::rgb(r2, g2, b2));
    };
    switch (condition.category) {
    case WxCategory::clear:
        return condition.isDay ? pair(0.29, 0.56, 0.85, 0.18, 0.43, 0.76) : pair(0.12, 0.17, 0.30, 0.06, 0.10, 0.19);
    case WxCategory::partly:
        return condition.isDay ? pair(0.35, 0.50, 0.74, 0.23, 0.33, 0.49) : pair(0.16, 0.20, 0.31, 0.09, 0.12, 0.23);
    case WxCategory::cloudy:
    case WxCategory::fog: return pair(0.36, 0.40, 0.46, 0.22, 0.25, 0.30);
    case WxCategory::drizzle:
    case WxCategory::rain: return pair(0.25, 0.36, 0.49, 0.15, 0.22, 0.30);
    case WxCategory::snow: return pair(0.48, 0.58, 0.69, 0.31, 0.39, 0.49);
    case WxCategory::storm: return pair(0.23, 0.21, 0.31, 0.13, 0.12, 0.20);
    }
    return pair(0.36, 0.40, 0.46, 0.22, 0.25, 0.30);
}

QColor WeatherInk::tempColor(std::int64_t t, std::int64_t lo, std::int64_t hi)
{
    const double low = double(lo);
    const double high = double(hi);
    const double f = lo < hi ? std::clamp((double(t) - low) / (high - low), 0.0, 1.0) : 0.5;
    return PanelInk::rgb(0.32 + 0.65 * f, 0.66 - 0.06 * f, 0.96 - 0.68 * f);
}

} // namespace tavrix
