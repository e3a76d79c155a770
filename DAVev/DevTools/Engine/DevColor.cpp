#include "DAVev/DevTools/Engine/DevColor.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <vector>

namespace tavrix {

namespace {

struct Rgb1 {
    double r;
    double g;
    double b;
};

// Hue, saturation and lightness or brightness as the whole numbers shown.
struct HueTriple {
    int hue;
    int saturation;
    int third;
};

double clamped(double value, double low, double high)
{
    return std::clamp(value, low, high);
}

// Rounds half away from zero into 0...255.
int toByte(double value)
{
    return static_cast<int>(std::round(clamped(value, 0, 255)));
}

bool isHexDigit(QChar c)
{
    return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f');
}

bool isHex(QStringView text)
{
    return std::all_of(text.begin(), text.end(), isHexDigit);
}

int hexByte(QStringView twoDigits)
{
    return twoDigits.toInt(nullptr, 16);
}

std::optional<DevRGBA> parseHex(QStringView body)
{
    if (body.isEmpty() || !isHex(body))
        return std::nullopt;
    const auto doubled = [&](qsizetype i) { return hexByte(QString(2, body[i])); };
    switch (body.size()) {
    case 3: return DevRGBA{doubled(0), doubled(1), doubled(2), 1};
    case 4: return DevRGBA{doubled(0), doubled(1), doubled(2), doubled(3) / 255.0};
    case 6: return DevRGBA{hexByte(body.mid(0, 2)), hexByte(body.mid(2, 2)), hexByte(body.mid(4, 2)), 1};
    case 8:
        return DevRGBA{hexByte(body.mid(0, 2)), hexByte(body.mid(2, 2)), hexByte(body.mid(4, 2)), hexByte(body.mid(6, 2)) / 255.0};
    default: return std::nullopt;
    }
}

// A run of digits and "." that reads as a decimal number. One beyond the range of a double
// reads as the largest double, so it clamps like any other large value; one too small for it
// reads as 0.
std::optional<double> readDecimal(const QString &token)
{
    const bool hasDigit = std::any_of(token.begin(), token.end(), [](QChar c) { return c.isDigit(); });
    if (!hasDigit || token.count(u'.') > 1)
        return std::nullopt;
    const QByteArray ascii = token.toLatin1();
    double value = 0;
    const auto [end, error] = std::from_chars(ascii.constData(), ascii.constData() + ascii.size(), value);
    if (end != ascii.constData() + ascii.size())
        return std::nullopt;
    if (error == std::errc::result_out_of_range) {
        const QStringView whole = QStringView(token).first(token.indexOf(u'.') < 0 ? token.size() : token.indexOf(u'.'));
        const bool large = std::any_of(whole.begin(), whole.end(), [](QChar c) { return c != u'0'; });
        return large ? std::numeric_limits<double>::max() : 0.0;
    }
    if (error != std::errc())
        return std::nullopt;
    return value;
}

// Every other character separates numbers, so none is ever negative.
std::vector<double> numbers(const QString &text)
{
    std::vector<double> out;
    QString token;
    const auto flush = [&] {
        if (const auto value = readDecimal(token))
            out.push_back(*value);
        token.clear();
    };
    for (const QChar c : text) {
        if ((c >= u'0' && c <= u'9') || c == u'.')
            token.append(c);
        else
            flush();
    }
    flush();
    return out;
}

double hueDegrees(double first)
{
    const double hue = std::fmod(first, 360.0);
    return hue < 0 ? hue + 360 : hue;
}

Rgb1 sector(double h, double c, double x)
{
    if (h < 60)
        return {c, x, 0};
    if (h < 120)
        return {x, c, 0};
    if (h < 180)
        return {0, c, x};
    if (h < 240)
        return {0, x, c};
    if (h < 300)
        return {x, 0, c};
    return {c, 0, x};
}

double secondComponent(double h, double chroma)
{
    const double sixth = h / 60;
    const double modTwo = sixth - 2 * std::trunc(sixth / 2);
    return chroma * (1 - std::abs(modTwo - 1));
}

DevRGBA fromChroma(double h, double chroma, double m, double alpha)
{
    const Rgb1 base = sector(h, chroma, secondComponent(h, chroma));
    return {toByte((base.r + m) * 255), toByte((base.g + m) * 255), toByte((base.b + m) * 255), alpha};
}

DevRGBA fromHsl(const std::vector<double> &n, double alpha)
{
    const double h = hueDegrees(n[0]);
    const double s = clamped(n[1] / 100, 0, 1);
    const double l = clamped(n[2] / 100, 0, 1);
    const double chroma = (1 - std::abs(2 * l - 1)) * s;
    return fromChroma(h, chroma, l - chroma / 2, alpha);
}

DevRGBA fromHsb(const std::vector<double> &n, double alpha)
{
    const double h = hueDegrees(n[0]);
    const double v = clamped(n[2] / 100, 0, 1);
    const double chroma = v * clamped(n[1] / 100, 0, 1);
    return fromChroma(h, chroma, v - chroma, alpha);
}

struct Extremes {
    double r, g, b, max, min, d;
};

Extremes extremes(const DevRGBA &color)
{
    const double r = color.r / 255.0, g = color.g / 255.0, b = color.b / 255.0;
    const double max = std::max({r, g, b}), min = std::min({r, g, b});
    return {r, g, b, max, min, max - min};
}

int roundedHue(const Extremes &e)
{
    if (e.d == 0)
        return 0;
    double sixths = 0;
    if (e.max == e.r)
        sixths = (e.g - e.b) / e.d + (e.g < e.b ? 6 : 0);
    else if (e.max == e.g)
        sixths = (e.b - e.r) / e.d + 2;
    else
        sixths = (e.r - e.g) / e.d + 4;
    const int hue = static_cast<int>(std::round(60 * sixths)) % 360;
    return hue < 0 ? hue + 360 : hue;
}

HueTriple toHsl(const DevRGBA &color)
{
    const Extremes e = extremes(color);
    const double l = (e.max + e.min) / 2;
    const double s = e.d == 0 ? 0 : e.d / (l > 0.5 ? 2 - e.max - e.min : e.max + e.min) * 100;
    return {roundedHue(e), static_cast<int>(std::round(s)), static_cast<int>(std::round(l * 100))};
}

HueTriple toHsb(const DevRGBA &color)
{
    const Extremes e = extremes(color);
    const double s = e.max == 0 ? 0 : e.d / e.max * 100;
    return {roundedHue(e), static_cast<int>(std::round(s)), static_cast<int>(std::round(e.max * 100))};
}

// Alpha with at most two decimals and no trailing zeros: 0.5, 0.25, 0, 1.
QString fmtA(double alpha)
{
    QString out = QString::asprintf("%.2f", std::round(alpha * 100) / 100);
    while (out.endsWith(u'0'))
        out.chop(1);
    if (out.endsWith(u'.'))
        out.chop(1);
    return out;
}

} // namespace

std::optional<DevRGBA> DevColor::parse(const QString &text)
{
    const QString t = text.trimmed().toLower();
    if (t.isEmpty())
        return std::nullopt;
    const bool hashed = t.startsWith(u'#');
    const QStringView body = hashed ? QStringView(t).mid(1) : QStringView(t);
    if (hashed || (isHex(body) && (body.size() == 3 || body.size() == 4 || body.size() == 6 || body.size() == 8)))
        return parseHex(body);

    const std::vector<double> n = numbers(t);
    if (n.size() < 3)
        return std::nullopt;
    const double alpha = n.size() == 3 ? 1 : clamped(n[3], 0, 1);
    if (t.startsWith(u"rgb"))
        return DevRGBA{toByte(n[0]), toByte(n[1]), toByte(n[2]), alpha};
    if (t.startsWith(u"hsl"))
        return fromHsl(n, alpha);
    if (t.startsWith(u"hsb") || t.startsWith(u"hsv"))
        return fromHsb(n, alpha);
    return std::nullopt;
}

QString DevColor::hexString(const DevRGBA &color)
{
    QString out = QString::asprintf("#%02X%02X%02X", color.r, color.g, color.b);
    if (color.a < 1)
        out += QString::asprintf("%02X", toByte(color.a * 255));
    return out;
}

QString DevColor::rgbString(const DevRGBA &color)
{
    if (color.a < 1)
        return QStringLiteral("rgba(%1, %2, %3, %4)").arg(color.r).arg(color.g).arg(color.b).arg(fmtA(color.a));
    return QStringLiteral("rgb(%1, %2, %3)").arg(color.r).arg(color.g).arg(color.b);
}

QString DevColor::hslString(const DevRGBA &color)
{
    const HueTriple hsl = toHsl(color);
    if (color.a < 1)
        return QStringLiteral("hsla(%1, %2%, %3%, %4)").arg(hsl.hue).arg(hsl.saturation).arg(hsl.third).arg(fmtA(color.a));
    return QStringLiteral("hsl(%1, %2%, %3%)").arg(hsl.hue).arg(hsl.saturation).arg(hsl.third);
}

QString DevColor::hsbString(const DevRGBA &color)
{
    const HueTriple hsb = toHsb(color);
    return QStringLiteral("hsb(%1, %2%, %3%)").arg(hsb.hue).arg(hsb.saturation).arg(hsb.third);
}

QString DevColor::hex(const QColor &picked)
{
    const QColor srgb = picked.toRgb();
    return hexString({toByte(srgb.redF() * 255), toByte(srgb.greenF() * 255), toByte(srgb.blueF() * 255), 1});
}

QColor DevColor::qColor(const DevRGBA &color)
{
    return QColor::fromRgbF(static_cast<float>(color.r / 255.0), static_cast<float>(color.g / 255.0),
                            static_cast<float>(color.b / 255.0), static_cast<float>(color.a));
}

bool DevColor::prefersDarkInk(const DevRGBA &color)
{
    // In thousandths, so that a luma of exactly 0.6 compares exactly.
    return 299 * color.r + 587 * color.g + 114 * color.b > 600 * 255;
}

} // namespace tavrix
