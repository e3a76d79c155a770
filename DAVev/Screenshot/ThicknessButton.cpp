#include "DAVev/Screenshot/ThicknessButton.h"

#include "DAVev/Panel/PanelInk.h"
#include "DAVev/Panel/PanelShape.h"

#include <QPainter>

namespace tavrix {

namespace {

constexpr double barWidth = 20;

} // namespace

ThicknessButton::ThicknessButton(StrokeThickness thickness, std::function<void()> action,
                                 platform::Scheduler &scheduler, QWidget *parent)
    : ToolbarButton(QString(), tavrix::label(thickness), std::move(action), scheduler, parent), m_thickness(thickness)
{
}

void ThicknessButton::paintLabel(QPainter &painter, const QRectF &frame)
{
    // Centred in a 24 × 16 frame, which is centred in the button's.
    const double height = strokeWidth(m_thickness);
    const QRectF bar(frame.center() - QPointF(barWidth / 2, height / 2), QSizeF(barWidth, height));
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(PanelShape::capsule(bar), PanelInk::withOpacity(PanelInk::primary(), 0.8));
}

} // namespace tavrix
