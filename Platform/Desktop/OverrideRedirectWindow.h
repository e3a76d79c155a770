#pragma once

#include "Platform/Desktop/OpaqueOutline.h"

#include <QWidget>

#include <functional>

namespace tavrix::platform {

// A frameless top-level that the window manager never places: capture overlays, their frames
// and bars, and the toast. A managed window would be stacked under them, so every window of
// level 1000 and above is one of these. Higher levels stay on top: each mapping puts the window
// on top of its level, under the shown windows of higher levels.
class OverrideRedirectWindow : public QWidget {
    Q_OBJECT
public:
    static constexpr int overlayLevel = 1000; // overlays and frames
    static constexpr int barLevel = 1001;
    static constexpr int bubbleLevel = 1002;
    static constexpr int noticeLevel = 1003; // over all of them: a notice must be seen

    explicit OverrideRedirectWindow(int level, QWidget *parent = nullptr);
    ~OverrideRedirectWindow() override;

    // A window over `geometry` that clicks pass through and that never takes the focus,
    // transparent wherever it draws nothing.
    static OverrideRedirectWindow *clickThrough(int level, const QRect &geometry);

    int level() const { return m_level; }

    // What the window draws, for where nothing translucent can show (see OpaqueOutline).
    void setOutline(const QPainterPath &outline, const QColor &base) { m_outline.set(outline, base); }
    bool drawsOpaque() const { return m_outline.isActive(); }

    // Raises every shown one, in level order.
    static void restack();
    // Raises this one over every shown one of its level and below, then the shown ones of
    // higher levels over it; also what each mapping does. A lower window that stepped aside
    // (lowered under a managed one) stays down.
    void raiseInLevel();

    void setVisible(bool visible) override;

protected:
    void showEvent(QShowEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    // Raises the shown windows `accept` takes, lower levels first.
    static void raiseShown(const std::function<bool(const OverrideRedirectWindow &)> &accept);

    int m_level;
    OpaqueOutline m_outline{*this};
};

} // namespace tavrix::platform
