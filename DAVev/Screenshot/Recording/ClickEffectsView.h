#pragma once

#include "DAVev/Panel/PanelTween.h"

#include <QColor>
#include <QPointF>
#include <QRegion>
#include <QWidget>

#include <list>
#include <memory>

namespace tavrix {

namespace platform {
class Scheduler;
}

class KeystrokePill;

// What the click effects draw over the whole recorded screen: a short ring that grows and fades
// at each left (amber) or right (blue) press, and the keystroke pill.
class ClickEffectsView : public QWidget {
    Q_OBJECT
public:
    static constexpr double rippleSeconds = 0.45;
    // The ring's layer and how it scales: 11 pt across at the press, 52.8 at the end.
    static constexpr double ringSize = 22;
    static constexpr double startScale = 0.5;
    static constexpr double endScale = 2.4;
    static constexpr double startOpacity = 0.95;
    static constexpr double ringStroke = 2;

    static QColor leftColour();
    static QColor rightColour();

    struct Ring {
        QPointF centre;
        bool right = false;
        double progress = 0; // eased, 0 to 1
        std::unique_ptr<PanelTween> tween;

        double scale() const { return startScale + (endScale - startScale) * progress; }
        double opacity() const { return startOpacity * (1 - progress); }
        // Across the circle's path; the stroke reaches half its width beyond.
        double diameter() const { return ringSize * scale(); }
    };

    ClickEffectsView(platform::Scheduler &scheduler, const QSize &size, QWidget *parent = nullptr);
    ~ClickEffectsView() override;

    // A ring at `at`, in this view's points.
    void ripple(const QPointF &at, bool right);
    KeystrokePill &pill() const { return *m_pill; }
    const std::list<Ring> &rings() const { return m_rings; }
    // Stops the pill and drops every ring.
    void stop();

    // Without a compositing manager translucent pixels show black: the rings are then drawn as
    // opaque outlines and the pill opaque, without their fades.
    void setComposited(bool composited);
    bool isComposited() const { return m_composited; }
    // Where the window has pixels: each live ring and the pill while it shows; empty when
    // nothing shows.
    QRegion shape() const;

signals:
    void shapeChanged();

protected:
    void paintEvent(QPaintEvent *) override;

private:
    QRegion ringShape(const Ring &ring) const;
    void ringMoved(const Ring &ring, const QRegion &before);
    void ringDone(const Ring *ring);

    platform::Scheduler &m_scheduler;
    KeystrokePill *m_pill;
    std::list<Ring> m_rings;
    bool m_composited = true;
};

} // namespace tavrix
