#include "DAVev/Core/RGBAColor.h"

#include "DAVev/Core/JsonReader.h"

namespace tavrix {

RGBAColor RGBAColor::fromQColor(const QColor &color)
{
    const QColor rgb = color.toRgb();
    const QColor &source = rgb.isValid() ? rgb : color;
    return {source.redF(), source.greenF(), source.blueF(), source.alphaF()};
}

QColor RGBAColor::toQColor() const
{
    return QColor::fromRgbF(float(r), float(g), float(b), float(a));
}

nlohmann::ordered_json RGBAColor::toJson() const
{
    return {{"r", r}, {"g", g}, {"b", b}, {"a", a}};
}

RGBAColor RGBAColor::fromJson(const JsonReader &reader)
{
    reader.expectObject();
    return {reader.number("r"), reader.number("g"), reader.number("b"), reader.number("a")};
}

} // namespace tavrix
