#include "DAVev/Favorites/HeaderIconButton.h"

#include "DAVev/Panel/HoverFade.h"
#include "DAVev/Panel/PanelInk.h"
#include "DAVev/Panel/SymbolIcon.h"
#include "Platform/Desktop/DesktopSettings.h"

#include <QPainter>

namespace tavrix::favorites {

HeaderIconButton::HeaderIconButton(const QString &symbol, const QString &help, std::function<void()> action, platform::Scheduler &scheduler,
                                 QWidget *parent)
    : PaintedButton(
          {24, 24},
          [this, symbol](QPainter &painter, const QRectF &area, const QString &) {
              const QImage glyph = SymbolIcon::render(symbol, 14, PanelInk::white(m_hover->mix(0.5, 0.9)), painter.device()->devicePixelRatioF());
              painter.drawImage(area.center() - QPointF(7, 7), glyph);
          },
          std::move(action), parent)
{
    setToolTip(help);
    m_hover = new HoverFade(*this, scheduler, platform::DesktopSettings::reduceMotion() ? 0 : 0.12);
    connect(m_hover, &HoverFade::changed, this, qOverload<>(&QWidget::update));
}

bool HeaderIconButton::isHovering() const
{
    return m_hover->hovering();
}

} // namespace tavrix::favorites
