#include "DAVev/Panel/CrossfadeOverlay.h"

#include <QEvent>
#include <QPainter>

#include <algorithm>

namespace tavrix {

CrossfadeOverlay::CrossfadeOverlay(QWidget &target, platform::Scheduler &scheduler, Options options)
    : QWidget(target.parentWidget()), m_target(target), m_options(options), m_tween(scheduler)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_TranslucentBackground);
    target.installEventFilter(this);
    connect(&m_tween, &PanelTween::changed, this, [this] {
        setVisible(m_tween.isAnimating());
        update();
    });
    hide();
}

bool CrossfadeOverlay::eventFilter(QObject *, QEvent *event)
{
    if (event->type() == QEvent::Move || event->type() == QEvent::Resize)
        follow();
    return false;
}

void CrossfadeOverlay::follow()
{
    setGeometry(m_target.geometry());
    raise();
}

void CrossfadeOverlay::capture()
{
    m_before = m_target.grab().toImage();
}

void CrossfadeOverlay::run(PanelTween::Curve curve)
{
    if (m_options.backdrop)
        m_after = m_target.grab().toImage();
    follow();
    m_tween.start(curve);
}

void CrossfadeOverlay::paintEvent(QPaintEvent *)
{
    const double progress = std::clamp(m_tween.progress(), 0.0, 1.0);
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    if (m_options.backdrop) {
        painter.fillRect(rect(), *m_options.backdrop);
        const double scale = m_options.growFrom + (1 - m_options.growFrom) * m_tween.progress();
        painter.save();
        painter.setOpacity(progress);
        painter.translate(rect().center());
        painter.scale(scale, scale);
        painter.translate(-rect().center());
        painter.drawImage(QPointF(0, 0), m_after);
        painter.restore();
    }
    painter.setOpacity(1 - progress);
    painter.drawImage(QPointF(0, 0), m_before);
}

} // namespace tavrix
