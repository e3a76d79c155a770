#pragma once

#include "DAVev/Panel/PanelTween.h"

#include <QColor>
#include <QImage>
#include <QWidget>

#include <optional>

namespace tavrix {

// Makes a change of a widget read as a cross-fade: a picture of the widget taken before the
// change lies over it and fades out as the tween runs. With a backdrop (for widgets on an
// opaque ground) the overlay hides the widget and draws its new look too, fading in while it
// grows from `growFrom` to full size. The overlay never takes the pointer.
class CrossfadeOverlay : public QWidget {
    Q_OBJECT
public:
    struct Options {
        std::optional<QColor> backdrop;
        double growFrom = 1;
    };

    CrossfadeOverlay(QWidget &target, platform::Scheduler &scheduler, Options options);

    // Before the change: keeps the widget's present look.
    void capture();
    // After the change: fades from the captured look to the new one.
    void run(PanelTween::Curve curve);
    bool isRunning() const { return m_tween.isAnimating(); }
    // Jumps to the new look, so that nothing stays scheduled.
    void finish() { m_tween.finish(); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *) override;

private:
    void follow();

    QWidget &m_target;
    Options m_options;
    PanelTween m_tween;
    QImage m_before;
    QImage m_after;
};

} // namespace tavrix
