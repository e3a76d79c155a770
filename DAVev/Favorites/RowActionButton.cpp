#include "DAVev/Favorites/RowActionButton.h"

#include "DAVev/Panel/HoverFade.h"
#include "DAVev/Panel/PanelInk.h"
#include "DAVev/Panel/PanelShape.h"
#include "DAVev/Panel/SymbolIcon.h"
#include "Platform/Desktop/DesktopSettings.h"

#include <QPainter>

namespace tavrix::favorites {

RowActionButton::RowActionButton(const QString &symbol, const QString &help, std::function<void()> action, platform::Scheduler &scheduler,
                                 QWidget *parent)
    : PaintedButton(
          {24, 24},
          [this, symbol](QPainter &painter, const QRectF &area, const QString &) {
              painter.fillPath(PanelShape::continuousRect(area, 6), PanelInk::white(m_hover->mix(0.08, 0.14)));
              const QImage glyph = SymbolIcon::render(symbol, 12, PanelInk::white(0.7), painter.device()->devicePixelRatioF());
              painter.drawImage(area.center() - QPointF(6, 6), glyph);
          },
          std::move(action), parent)
{
    setToolTip(help);
    m_hover = new HoverFade(*this, scheduler, platform::DesktopSettings::reduceMotion() ? 0 : 0.12);
    connect(m_hover, &HoverFade::changed, this, qOverload<>(&QWidget::update));
}

bool RowActionButton::isHovering() const
{
    return m_hover->hovering();
}

} // namespace tavrix::favorites
