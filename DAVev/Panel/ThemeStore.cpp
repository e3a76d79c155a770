#include "DAVev/Panel/ThemeStore.h"

#include "Platform/Runtime/Preferences.h"

namespace tavrix {

namespace {

const QString themeKey = QStringLiteral("panelTheme");
const QString scaleKey = QStringLiteral("panelScale");

} // namespace

ThemeStore::ThemeStore(platform::Preferences &preferences, QObject *parent) : QObject(parent), m_preferences(preferences)
{
    if (const auto stored = preferences.stringValue(themeKey))
        m_theme = panel_theme::fromRawValue(*stored).value_or(PanelTheme::spotlight);
    if (const auto stored = preferences.doubleValue(scaleKey))
        m_panelScale = clamped(*stored);
    else if (const auto whole = preferences.intValue(scaleKey))
        m_panelScale = clamped(double(*whole));
}

void ThemeStore::setTheme(PanelTheme theme)
{
    m_theme = theme;
    m_preferences.set(themeKey, panel_theme::rawValue(theme));
    emit themeChanged(theme);
}

void ThemeStore::setPanelScale(double scale)
{
    m_panelScale = scale;
    emit panelScaleChanged(scale);
    const double inRange = clamped(scale);
    if (inRange != scale) {
        setPanelScale(inRange);
        return;
    }
    m_preferences.set(scaleKey, scale);
}

void ThemeStore::setFitLimit(double limit)
{
    const double before = panelScale();
    m_fitLimit = std::clamp(limit, minScale, maxScale);
    if (panelScale() != before)
        emit panelScaleChanged(panelScale());
}

double ThemeStore::fitting(QSizeF baseSize, QSize area, int margin)
{
    if (baseSize.isEmpty())
        return maxScale;
    return std::min((area.width() - margin) / baseSize.width(), (area.height() - margin) / baseSize.height());
}

void ThemeStore::setAdjustingScale(bool adjusting)
{
    m_isAdjustingScale = adjusting;
    emit isAdjustingScaleChanged(adjusting);
}

double ThemeStore::clamped(double scale)
{
    if (!(scale >= minScale))
        return minScale; // also NaN
    return scale > maxScale ? maxScale : scale;
}

} // namespace tavrix
