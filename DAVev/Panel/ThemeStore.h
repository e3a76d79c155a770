#pragma once

#include "DAVev/Panel/PanelTheme.h"

#include <QObject>
#include <QSize>
#include <QSizeF>

#include <algorithm>

namespace tavrix::platform {
class Preferences;
}

namespace tavrix {

// The panel theme and scale shared by every floating panel, kept in the preferences
// ("panelTheme", "panelScale"). Every write is announced, also when the value did not change.
class ThemeStore : public QObject {
    Q_OBJECT
public:
    static constexpr double minScale = 0.5;
    static constexpr double maxScale = 1.2;

    explicit ThemeStore(platform::Preferences &preferences, QObject *parent = nullptr);

    PanelTheme theme() const { return m_theme; }
    void setTheme(PanelTheme theme);

    // The scale panels are drawn at: the user's choice, unless the panel being shown would not
    // fit its screen at it.
    double panelScale() const { return std::min(m_panelScale, m_fitLimit); }
    // The user's choice, as the settings show it.
    double chosenScale() const { return m_panelScale; }
    // Out of range values are announced as written, then once more clamped; only the
    // clamped value is stored.
    void setPanelScale(double scale);
    // The largest scale at which the panel being shown fits the work area of its screen; a
    // change of the drawn scale is announced as a scale change. Never stored.
    void setFitLimit(double limit);
    // The largest scale at which a panel of `baseSize` with `margin` around it fits `area`.
    static double fitting(QSizeF baseSize, QSize area, int margin);
    // The window's scale while the user drags the slider: the largest the panel may take.
    double adjustingScale() const { return std::min(maxScale, m_fitLimit); }

    // True while the user drags the scale slider; never stored.
    bool isAdjustingScale() const { return m_isAdjustingScale; }
    void setAdjustingScale(bool adjusting);

    static double clamped(double scale);

signals:
    void themeChanged(tavrix::PanelTheme theme);
    void panelScaleChanged(double scale);
    void isAdjustingScaleChanged(bool adjusting);

private:
    platform::Preferences &m_preferences;
    PanelTheme m_theme = PanelTheme::spotlight;
    double m_panelScale = 1.0;
    double m_fitLimit = maxScale;
    bool m_isAdjustingScale = false;
};

} // namespace tavrix
