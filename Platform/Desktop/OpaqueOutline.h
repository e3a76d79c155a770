#pragma once

#include <QColor>
#include <QPainterPath>
#include <QRegion>

class QWidget;

namespace tavrix::platform {

// Without a compositing manager translucent pixels show as black, so a translucent top-level
// is cut to the outline of what it draws (the X Shape of the window, which also bounds where
// it takes input: a click beside the outline reaches the window below) and the outline is
// filled with an opaque ground under the content. Decided at every show, for the whole show.
class OpaqueOutline {
public:
    explicit OpaqueOutline(QWidget &window) : m_window(window) {}

    // `outline` in window coordinates; `base` the ground the content is drawn over; `covered`
    // where the content itself puts opaque pixels (a picture of it taken on the ground, drawn
    // by the client or the display server), which the ground and the outline's repaints leave out.
    void set(const QPainterPath &outline, const QColor &base, const QRect &covered = {});
    bool isActive() const { return m_active; }
    // The window is cut to the outline and opaque wherever it shows.
    bool isCut() const { return m_cut; }
    // At each show, before the window is made or mapped.
    void decide();
    // Paints the ground where `exposed` (the paint event's region) reaches, when active; false
    // when there is nothing to paint.
    bool paintGround(const QRegion &exposed);

private:
    // Cuts the window to the outline and repaints what the change touched: `changed`, in the
    // window's coordinates, or all of it when the window is cut or uncut.
    void apply(const QRect &changed);
    // The window's new shape reaches the display server now.
    static void sendShape();

    QWidget &m_window;
    QPainterPath m_outline;
    // The outline on whole pixels, as the window is cut to it.
    QRegion m_region;
    QColor m_base;
    QRect m_covered;
    bool m_active = false;
    // The window's mask is the outline's.
    bool m_cut = false;
};

} // namespace tavrix::platform
