#pragma once

#include "DAVev/Panel/PanelPresentation.h"

#include <QObject>
#include <QPointer>
#include <QSize>
#include <QSizeF>
#include <QWidget>

namespace tavrix::platform {
class Screens;
}

namespace tavrix {

class ThemeStore;

// The size logic shared by every tool panel window: the card's base size times the panel
// scale (1.2 while the user adjusts it), plus a margin for the drawn shadow where a
// compositing manager can show it (as the last show found it); the attached
// window follows scale changes about its own centre. Owns the panel's presentation.
class ScaledPanelChrome : public QObject {
    Q_OBJECT
public:
    static constexpr int shadowMargin = 64;

    ScaledPanelChrome(ThemeStore &themeStore, QSizeF baseSize, platform::Screens &screens, QObject *parent = nullptr);

    ThemeStore &themeStore() const { return m_themeStore; }
    PanelPresentation &presentation() { return m_presentation; }
    QSizeF baseSize() const { return m_baseSize; }
    // A panel whose content changes size; the attached window follows about its centre.
    void setBaseSize(QSizeF baseSize);

    QSize windowSize() const;
    static QSize windowSize(QSizeF baseSize, double scale, bool withShadow = true);
    // Whether the card in `window` has its shadow: as the window's show found it while the
    // window is shown, otherwise as its next show will.
    static bool withShadow(const QWidget *window);

    // Moves the window, keeping its size, to the centre of the visible area of the screen
    // under the pointer (the main screen when the pointer is on none).
    void center(QWidget &window) const;
    // Before a show: the panel is drawn no larger than the visible area of the screen under the
    // pointer holds, card and shadow margin (the scale chosen in the settings may not fit).
    void fitScreen() const;

    QWidget *window() const { return m_window; }
    void setWindow(QWidget *window) { m_window = window; }

private:
    // Resizes the attached window to the current size, keeping its centre.
    void followScale();

    ThemeStore &m_themeStore;
    PanelPresentation m_presentation;
    QSizeF m_baseSize;
    platform::Screens &m_screens;
    QPointer<QWidget> m_window;
};

} // namespace tavrix
