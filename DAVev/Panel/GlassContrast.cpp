#include "DAVev/Panel/GlassContrast.h"

#include "DAVev/Panel/PanelInk.h"

#include <QHash>

#include <cmath>

namespace tavrix {

namespace {

double linear(double component)
{
    return component <= 0.04045 ? component / 12.92 : std::pow((component + 0.055) / 1.055, 2.4);
}

double luminance(const QColor &colour)
{
    return 0.2126 * linear(colour.redF()) + 0.7152 * linear(colour.greenF()) + 0.0722 * linear(colour.blueF());
}

// The fill of `tint`, worked out once.
double remembered(QHash<QRgb, double> &known, const QColor &tint, double (*compute)(const QColor &))
{
    const auto found = known.constFind(tint.rgba());
    if (found != known.constEnd())
        return *found;
    const double fill = compute(tint);
    known.insert(tint.rgba(), fill);
    return fill;
}

} // namespace

double GlassContrast::contrast(const QColor &a, const QColor &b)
{
    const double first = luminance(a);
    const double second = luminance(b);
    return (std::max(first, second) + 0.05) / (std::min(first, second) + 0.05);
}

QColor GlassContrast::over(const QColor &top, const QColor &bottom)
{
    const double alpha = top.alphaF();
    const auto mix = [alpha](double upper, double lower) { return float(upper * alpha + lower * (1 - alpha)); };
    return QColor::fromRgbF(mix(top.redF(), bottom.redF()), mix(top.greenF(), bottom.greenF()), mix(top.blueF(), bottom.blueF()));
}

QColor GlassContrast::ground(const QColor &tint, double fill, const QColor &backdrop)
{
    return over(PanelInk::withOpacity(tint, tintOpacity), over(QColor::fromRgbF(0, 0, 0, float(fill)), backdrop));
}

bool GlassContrast::readable(const QColor &ground)
{
    return contrast(over(PanelInk::primary(), ground), ground) >= primaryMinimum
           && contrast(over(PanelInk::secondary(), ground), ground) >= secondaryMinimum
           && contrast(over(PanelInk::tertiary(), ground), ground) >= secondaryMinimum;
}

double GlassContrast::fillOpacity(const QColor &tint)
{
    static QHash<QRgb, double> known;
    return remembered(known, tint, computeFillOpacity);
}

double GlassContrast::seeThroughFillOpacity(const QColor &tint)
{
    static QHash<QRgb, double> known;
    return remembered(known, tint, computeSeeThroughFillOpacity);
}

double GlassContrast::showThrough(const QColor &tint, double fill, const QColor &surface)
{
    return contrast(over(surface, ground(tint, fill, Qt::white)), over(surface, ground(tint, fill, Qt::black)));
}

double GlassContrast::computeSeeThroughFillOpacity(const QColor &tint)
{
    for (int hundredths = int(std::lround(fillOpacity(tint) * 100)); hundredths < 100; ++hundredths) {
        const double fill = hundredths / 100.0;
        if (showThrough(tint, fill, Qt::transparent) <= showThroughMaximum
            && showThrough(tint, fill, PanelInk::surfaceElevated()) <= showThroughMaximum)
            return fill;
    }
    return 1;
}

double GlassContrast::computeFillOpacity(const QColor &tint)
{
    for (int hundredths = int(std::lround(designedFill * 100)); hundredths < 100; ++hundredths) {
        const double fill = hundredths / 100.0;
        if (readable(ground(tint, fill, Qt::white)) && readable(ground(tint, fill, Qt::black)))
            return fill;
    }
    return 1;
}

} // namespace tavrix
