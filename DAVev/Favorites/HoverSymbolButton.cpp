#include "DAVev/Favorites/HoverSymbolButton.h"

#include "DAVev/Panel/HoverFade.h"
#include "DAVev/Panel/PanelInk.h"
#include "DAVev/Panel/PanelShape.h"
#include "DAVev/Panel/SymbolIcon.h"
#include "Platform/Desktop/DesktopSettings.h"

#include <QPainter>

namespace tavrix::favorites {

HoverSymbolButton::HoverSymbolButton(const QString &symbol, const QString &help, Look look, std::function<void()> action,
                                     platform::Scheduler &scheduler, QWidget *parent)
    : PaintedButton(
          {24, 24},
          [this, symbol, look](QPainter &painter, const QRectF &area, const QString &) {
              if (look.ground)
                  painter.fillPath(PanelShape::continuousRect(area, 6), PanelInk::white(m_hover->mix(0.08, 0.14)));
              const QColor ink = PanelInk::white(m_hover->mix(look.restOpacity, look.hoverOpacity));
              const QImage glyph = SymbolIcon::render(symbol, look.symbolSize, ink, painter.device()->devicePixelRatioF());
              painter.drawImage(area.center() - QPointF(look.symbolSize / 2, look.symbolSize / 2), glyph);
          },
          std::move(action), parent)
{
    setToolTip(help);
    m_hover = new HoverFade(*this, scheduler, platform::DesktopSettings::reduceMotion() ? 0 : 0.12);
    connect(m_hover, &HoverFade::changed, this, qOverload<>(&QWidget::update));
}

bool HoverSymbolButton::isHovering() const
{
    return m_hover->hovering();
}

} // namespace tavrix::favorites
