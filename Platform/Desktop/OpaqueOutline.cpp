#include "Platform/Desktop/OpaqueOutline.h"

#include "Platform/Desktop/CompositorWatch.h"

#include <QPainter>
#include <QWidget>

namespace tavrix::platform {

void OpaqueOutline::set(const QPainterPath &outline, const QColor &base)
{
    if (outline == m_outline && base == m_base)
        return;
    // A pop-in moves the outline by fractions of a pixel in most of its frames: the window is
    // cut and grounded on whole pixels, which then stay as they are.
    QRegion region(outline.toFillPolygon().toPolygon(), Qt::WindingFill);
    const bool same = region == m_region && base == m_base && outline.isEmpty() == m_outline.isEmpty();
    m_outline = outline;
    m_region = std::move(region);
    m_base = base;
    if (!same)
        apply();
}

void OpaqueOutline::decide()
{
    m_active = !CompositorWatch::shared().isPresent();
    apply();
}

void OpaqueOutline::apply()
{
    // A window that shapes itself (a frame around a region, say) keeps its own mask.
    if (m_active && !m_outline.isEmpty()) {
        m_window.setMask(m_region);
        m_cut = true;
    } else if (m_cut) {
        m_window.clearMask();
        m_cut = false;
    }
    m_window.update();
}

bool OpaqueOutline::paintGround()
{
    if (!m_active || m_outline.isEmpty())
        return false;
    // Every pixel the shape lets through is opaque, its edge included.
    QPainter painter(&m_window);
    painter.setClipRegion(m_region);
    painter.fillRect(m_window.rect(), m_base);
    return true;
}

} // namespace tavrix::platform
