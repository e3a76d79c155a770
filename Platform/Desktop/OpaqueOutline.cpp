#include "Platform/Desktop/OpaqueOutline.h"

#include "Platform/Desktop/CompositorWatch.h"

#include <QPainter>
#include <QWidget>

namespace tavrix::platform {

void OpaqueOutline::set(const QPainterPath &outline, const QColor &base)
{
    if (outline == m_outline && base == m_base)
        return;
    m_outline = outline;
    m_base = base;
    apply();
}

void OpaqueOutline::decide()
{
    m_active = !CompositorWatch::shared().isPresent();
    apply();
}

QRegion OpaqueOutline::region() const
{
    return QRegion(m_outline.toFillPolygon().toPolygon(), Qt::WindingFill);
}

void OpaqueOutline::apply()
{
    // A window that shapes itself (a frame around a region, say) keeps its own mask.
    if (m_active && !m_outline.isEmpty()) {
        m_window.setMask(region());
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
    painter.setClipRegion(region());
    painter.fillRect(m_window.rect(), m_base);
    return true;
}

} // namespace tavrix::platform
