#pragma once

#include "Platform/Desktop/OpaqueOutline.h"

#include <QWidget>

namespace tavrix::platform {

// A frameless top-level that the window manager never places: capture overlays, their frames
// and bars. A managed window would be stacked under them, so every window of level 1000 and
// above is one of these. After each mapping, all of them are restacked by level, higher
// levels on top.
class OverrideRedirectWindow : public QWidget {
    Q_OBJECT
public:
    static constexpr int overlayLevel = 1000; // overlays and frames
    static constexpr int barLevel = 1001;
    static constexpr int bubbleLevel = 1002;

    explicit OverrideRedirectWindow(int level, QWidget *parent = nullptr);
    ~OverrideRedirectWindow() override;

    // A window over `geometry` that clicks pass through and that never takes the focus,
    // transparent wherever it draws nothing.
    static OverrideRedirectWindow *clickThrough(int level, const QRect &geometry);

    int level() const { return m_level; }

    // What the window draws, for where nothing translucent can show (see OpaqueOutline).
    void setOutline(const QPainterPath &outline, const QColor &base) { m_outline.set(outline, base); }
    bool drawsOpaque() const { return m_outline.isActive(); }

    // Raises every shown one, in level order; also what each mapping does.
    static void restack();

    void setVisible(bool visible) override;

protected:
    void showEvent(QShowEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:

    int m_level;
    OpaqueOutline m_outline{*this};
};

} // namespace tavrix::platform
