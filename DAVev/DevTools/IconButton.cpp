#include "DAVev/DevTools/IconButton.h"

#include "DAVev/Panel/HoverFade.h"
#include "DAVev/Panel/PanelInk.h"
#include "DAVev/Panel/PanelShape.h"
#include "DAVev/Panel/PointingCursor.h"
#include "DAVev/Panel/SymbolIcon.h"

#include <QPainter>

namespace tavrix::devtools {

namespace {

constexpr double symbolSize = 12.5;
constexpr double radius = 7;

} // namespace

IconButton::IconButton(const QString &symbol, const QString &help, std::function<void()> action, platform::Scheduler &scheduler,
                       QWidget *parent)
    : QAbstractButton(parent), m_symbol(symbol), m_hover(new HoverFade(*this, scheduler, 0.12))
{
    setFixedSize(side, side);
    setToolTip(help);
    setAttribute(Qt::WA_TranslucentBackground);
    setFocusPolicy(Qt::NoFocus);
    new PointingCursor(*this);
    connect(m_hover, &HoverFade::changed, this, qOverload<>(&QWidget::update));
    connect(this, &QAbstractButton::clicked, this, [action = std::move(action)] {
        if (action)
            action();
    });
}

bool IconButton::isHovering() const
{
    return m_hover->hovering();
}

void IconButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(PanelShape::continuousRect(rect(), radius), PanelInk::white(m_hover->mix(0.05, 0.12)));
    const double offset = (side - symbolSize) / 2;
    const QColor ink = PanelInk::mix(PanelInk::secondary(), PanelInk::primary(), m_hover->progress());
    painter.drawImage(QPointF(offset, offset), SymbolIcon::render(m_symbol, symbolSize, ink, devicePixelRatioF()));
}

} // namespace tavrix::devtools
