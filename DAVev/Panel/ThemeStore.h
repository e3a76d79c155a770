#pragma once

#include "DAVev/Panel/PanelTheme.h"

#include <QObject>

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

    double panelScale() const { return m_panelScale; }
    // Out of range values are announced as written, then once more clamped; only the
    // clamped value is stored.
    void setPanelScale(double scale);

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
    bool m_isAdjustingScale = false;
};

} // namespace tavrix
