#pragma once

#include <QColor>

#include <nlohmann/json.hpp>

#include <array>

namespace tavrix {

class JsonReader;

// A colour as four sRGB components from 0 to 1, compared component by component; nothing
// clamps them.
struct RGBAColor {
    double r = 0;
    double g = 0;
    double b = 0;
    double a = 1;

    bool operator==(const RGBAColor &other) const = default;

    static const RGBAColor red;
    static const RGBAColor orange;
    static const RGBAColor yellow;
    static const RGBAColor green;
    static const RGBAColor blue; // the default annotation colour
    static const RGBAColor white;
    static const RGBAColor black; // a dark grey, not pure black
    static const std::array<RGBAColor, 7> palette;

    // Any colour spec is read as sRGB.
    static RGBAColor fromQColor(const QColor &color);
    QColor toQColor() const;

    nlohmann::ordered_json toJson() const;
    // All four of "r", "g", "b", "a" as numbers. Throws `JsonReader::Error`.
    static RGBAColor fromJson(const JsonReader &reader);
};

inline constexpr RGBAColor RGBAColor::red{0.94, 0.27, 0.23, 1};
inline constexpr RGBAColor RGBAColor::orange{1, 0.58, 0, 1};
inline constexpr RGBAColor RGBAColor::yellow{1, 0.85, 0.2, 1};
inline constexpr RGBAColor RGBAColor::green{0.3, 0.78, 0.35, 1};
inline constexpr RGBAColor RGBAColor::blue{0, 0.55, 1, 1};
inline constexpr RGBAColor RGBAColor::white{1, 1, 1, 1};
inline constexpr RGBAColor RGBAColor::black{0.12, 0.12, 0.12, 1};
inline constexpr std::array<RGBAColor, 7> RGBAColor::palette{red, orange, yellow, green, blue, white, black};

inline size_t qHash(const RGBAColor &color, size_t seed = 0)
{
    return qHashMulti(seed, color.r, color.g, color.b, color.a);
}

} // namespace tavrix
