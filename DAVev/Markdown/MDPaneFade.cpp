#include "DAVev/Markdown/MDPaneFade.h"

#include <QEvent>
#include <QPainter>

#include <algorithm>

namespace tavrix {

MDPaneFade &MDPaneFade::of(QWidget &pane, platform::Scheduler &scheduler)
{
    if (auto *fade = pane.findChild<MDPaneFade *>(QString(), Qt::FindDirectChildrenOnly))
        return *fade;
    return *new MDPaneFade(pane, scheduler);
}

MDPaneFade::MDPaneFade(QWidget &pane, platform::Scheduler &scheduler) : QWidget(&pane), m_tween(scheduler)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    hide();
    pane.installEventFilter(this);
    connect(&m_tween, &PanelTween::changed, this, qOverload<>(&QWidget::update));
}

void MDPaneFade::run(const PanelTween::Curve &curve)
{
    setGeometry(parentWidget()->rect());
    raise();
    show();
    m_tween.start(curve, {}, [this] { hide(); });
}

double MDPaneFade::cover() const
{
    return isHidden() ? 0 : 1 - std::clamp(m_tween.progress(), 0.0, 1.0);
}

bool MDPaneFade::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == parentWidget() && event->type() == QEvent::Resize)
        setGeometry(parentWidget()->rect());
    return QWidget::eventFilter(watched, event);
}

void MDPaneFade::paintEvent(QPaintEvent *)
{
    QColor ground = window()->palette().color(QPalette::Window);
    ground.setAlphaF(float(cover()));
    QPainter(this).fillRect(rect(), ground);
}

} // namespace tavrix
