#pragma once

#include "Platform/Desktop/FrameShadowReset.h"
#include "Platform/Desktop/OpaqueOutline.h"

#include <QWidget>

#include <cstdint>
#include <optional>
#include <vector>

struct xcb_connection_t;

namespace tavrix::platform {

// A frameless, translucent top-level window that floats over the desktop the way the tool
// panels and the permission gate do: on every workspace, out of the task bar and pager, at the
// level asked for, taking keyboard focus only where asked. What Qt cannot say itself (all
// workspaces, sticky, skip task bar) goes to the window manager through EWMH before every
// mapping. Elsewhere than X11 the hints Qt knows still apply. A window cut to its
// outline (no compositing manager) is made without alpha.
class FloatingWindow : public QWidget {
    Q_OBJECT
public:
    enum class Level {
        normal,  // among the other windows
        floating // above normal windows
    };

    struct Behaviour {
        Level level = Level::normal;
        bool acceptsFocus = true;
        bool ignoresMouse = false;
        bool movableByBackground = true;
        // The window draws its content's shadow itself: compositors cast none of their own
        // under it (picom reads _COMPTON_SHADOW).
        bool drawsOwnShadow = false;
    };

    explicit FloatingWindow(Behaviour behaviour);

    const Behaviour &behaviour() const { return m_behaviour; }

    // What the window draws, for where nothing translucent can show (see OpaqueOutline).
    void setOutline(const QPainterPath &outline, const QColor &base, const QRect &covered = {}) { m_outline.set(outline, base, covered); }
    bool drawsOpaque() const { return m_outline.isActive(); }

    void setVisible(bool visible) override;
    // Asks the window manager to keep width : height at `ratio` when the user resizes.
    void keepAspect(QSize ratio);
    QSize aspect() const { return m_aspect; }

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:

    // The hints and requests of a show, after the map request.
    void tellWindowManager(bool appearing);
    // The backing store given back at the hide, at the window's size and its pages in memory.
    void readyPixels();
    // Interned at the first show, in the order the show uses them.
    const std::vector<uint32_t> &showAtoms(xcb_connection_t *connection);
    // Qt writes the whole size hints again on every show and geometry change of its own.
    void writeAspectHint();
    void watchWindow();
    // At each show, before the native window is made or mapped.
    void chooseSurface();

    Behaviour m_behaviour;
    QSize m_aspect;
    std::vector<uint32_t> m_showAtoms;
    // Where the left button went down on the background, until it is released or a move begins.
    std::optional<QPointF> m_pressedAt;
    bool m_watchingWindow = false;
    // The server time taken before the mapping, for the activation of the show under way.
    uint32_t m_activationTime = 0;
    OpaqueOutline m_outline{*this};
    FrameShadowReset m_shadowReset;
};

} // namespace tavrix::platform
