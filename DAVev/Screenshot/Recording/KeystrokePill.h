#pragma once

#include "DAVev/Panel/PanelTween.h"
#include "Platform/Runtime/TimerHandle.h"

#include <QRegion>
#include <QWidget>

namespace tavrix {

namespace platform {
class Scheduler;
}

// The dark pill near the bottom centre of the effects that names the last shown key
// combination: it fades in, stays while keys keep coming, and fades out 1.3 s after the last
// one. Its text is the only place a keystroke is kept, and only until `stop`.
class KeystrokePill : public QWidget {
    Q_OBJECT
public:
    static constexpr double fadeInSeconds = 0.08;
    static constexpr double holdSeconds = 1.3;
    static constexpr double fadeOutSeconds = 0.3;
    static constexpr double bottomInset = 96;
    static constexpr QSize padding{15, 7};
    static constexpr double radius = 11;

    KeystrokePill(platform::Scheduler &scheduler, QWidget *parent);

    // Shows or refreshes the pill with `text`, centred in its parent; an empty text does nothing.
    using QWidget::show;
    void show(const QString &text);
    // Cancels the pending fade-out and every animation, and forgets the text.
    void stop();

    const QString &text() const { return m_text; }
    double alpha() const { return m_alpha; }
    // Without a compositing manager the pill is drawn opaque, without its fades.
    void setComposited(bool composited);
    // Where the pill has pixels, in its parent's points: empty while it is invisible.
    QRegion shape() const;

    static QFont font();

signals:
    void shapeChanged();

protected:
    void paintEvent(QPaintEvent *) override;

private:
    void fadeTo(double target, double seconds);
    void setAlpha(double alpha);
    bool isShowing() const { return m_alpha > 0; }

    platform::Scheduler &m_scheduler;
    PanelTween m_fade;
    platform::TimerHandle m_hideWork;
    QString m_text;
    double m_alpha = 0;
    bool m_composited = true;
};

} // namespace tavrix
