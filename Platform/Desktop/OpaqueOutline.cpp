#include "Platform/Desktop/OpaqueOutline.h"

#include "Platform/Desktop/CompositorWatch.h"

#include <QGuiApplication>
#include <QPainter>
#include <QWidget>

#include <xcb/xcb.h>

namespace tavrix::platform {

void OpaqueOutline::set(const QPainterPath &outline, const QColor &base, const QRect &covered)
{
    // Alone, no repaint: what shows there is the content's either way.
    m_covered = covered;
    if (outline == m_outline && base == m_base)
        return;
    const bool newBase = base != m_base;
    const QRect before = m_region.boundingRect();
    m_outline = outline;
    m_region = QRegion(outline.toFillPolygon().toPolygon(), Qt::WindingFill);
    m_base = base;
    apply(newBase ? m_window.rect() : before.united(m_region.boundingRect()));
}

void OpaqueOutline::decide()
{
    m_active = !CompositorWatch::shared().isPresent();
    m_covered = QRect();
    apply(m_window.rect());
}

void OpaqueOutline::apply(const QRect &changed)
{
    const bool wasCut = m_cut;
    // A window that shapes itself (a frame around a region, say) keeps its own mask.
    if (m_active && !m_region.isEmpty()) {
        m_window.setMask(m_region);
        m_cut = true;
        sendShape();
    } else if (m_cut) {
        m_window.clearMask();
        m_cut = false;
    }
    // Only where the outline was and is: a repaint of the whole window on every frame of a
    // pop-in cost as much as the frame itself. Uncut, the outline shows nothing.
    // Nor where the content covers the change itself: its frames may be drawn by the display
    // server, which a repaint would overwrite with the backing store's.
    if (m_cut != wasCut)
        m_window.update();
    else if (const QRegion uncovered = QRegion(changed).subtracted(m_covered); m_cut && !uncovered.isEmpty())
        m_window.update(uncovered);
}

void OpaqueOutline::sendShape()
{
    // Qt leaves the request in its buffer until it next draws: a window whose frames the display
    // server draws at the expose a grown shape brings would keep its old outline meanwhile.
    auto *x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (xcb_connection_t *connection = x11 ? x11->connection() : nullptr)
        xcb_flush(connection);
}

bool OpaqueOutline::paintGround(const QRegion &exposed)
{
    if (!m_active || m_region.isEmpty())
        return false;
    // Every pixel the shape lets through is opaque, its edge included. Filled rectangle by
    // rectangle: clipped to a region this ragged, the painter made a mask of the whole window
    // at each paint. Only the exposed rectangles: a hovered key repaints a small part many
    // times a second.
    QRegion ground = m_region.intersected(exposed);
    if (!m_covered.isEmpty())
        ground -= m_covered;
    QPainter painter(&m_window);
    for (const QRect &rect : ground)
        painter.fillRect(rect, m_base);
    return true;
}

} // namespace tavrix::platform
