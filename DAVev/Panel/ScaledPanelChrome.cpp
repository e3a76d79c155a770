#include "DAVev/Panel/ScaledPanelChrome.h"

#include "DAVev/Panel/ThemeStore.h"
#include "Platform/Desktop/CompositorWatch.h"
#include "Platform/Desktop/FloatingWindow.h"
#include "Platform/Desktop/Screens.h"

#include <cmath>

namespace tavrix {

ScaledPanelChrome::ScaledPanelChrome(ThemeStore &themeStore, QSizeF baseSize, platform::Screens &screens, QObject *parent)
    : QObject(parent), m_themeStore(themeStore), m_baseSize(baseSize), m_screens(screens)
{
    connect(&themeStore, &ThemeStore::panelScaleChanged, this, &ScaledPanelChrome::followScale);
    connect(&themeStore, &ThemeStore::isAdjustingScaleChanged, this, &ScaledPanelChrome::followScale);
}

QSize ScaledPanelChrome::windowSize() const
{
    const double scale = m_themeStore.isAdjustingScale() ? m_themeStore.adjustingScale() : m_themeStore.panelScale();
    return windowSize(m_baseSize, scale, withShadow(m_window));
}

QSize ScaledPanelChrome::windowSize(QSizeF baseSize, double scale, bool withShadow)
{
    const int margin = withShadow ? shadowMargin : 0;
    return {int(std::round(baseSize.width() * scale)) + margin, int(std::round(baseSize.height() * scale)) + margin};
}

bool ScaledPanelChrome::withShadow(const QWidget *window)
{
    const auto *floating = qobject_cast<const platform::FloatingWindow *>(window);
    if (floating && floating->isVisible())
        return !floating->drawsOpaque();
    return platform::CompositorWatch::shared().isPresent();
}

void ScaledPanelChrome::center(QWidget &window) const
{
    if (const auto area = m_screens.visibleFrameUnderPointer())
        window.move(platform::Screens::centredOrigin(*area, window.size()));
}

void ScaledPanelChrome::fitScreen() const
{
    if (const auto area = m_screens.visibleFrameUnderPointer())
        m_themeStore.setFitLimit(ThemeStore::fitting(m_baseSize, area->size(), withShadow(m_window) ? shadowMargin : 0));
}

void ScaledPanelChrome::setBaseSize(QSizeF baseSize)
{
    if (baseSize == m_baseSize)
        return;
    m_baseSize = baseSize;
    followScale();
}

void ScaledPanelChrome::followScale()
{
    if (!m_window)
        return;
    const QSize size = windowSize();
    const QRect frame = m_window->geometry();
    if (size == frame.size())
        return;
    const QPointF centre = QRectF(frame).center();
    const QPoint origin(int(std::round(centre.x() - size.width() / 2.0)), int(std::round(centre.y() - size.height() / 2.0)));
    m_window->setGeometry(QRect(origin, size));
    m_window->repaint();
}

} // namespace tavrix
