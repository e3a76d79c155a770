#include "DAVev/Panel/PanelPrimaryButton.h"

#include "DAVev/Panel/HoverFade.h"
#include "DAVev/Panel/PanelGlow.h"
#include "DAVev/Panel/PanelInk.h"
#include "DAVev/Panel/PanelShape.h"
#include "DAVev/Panel/PanelText.h"
#include "DAVev/Panel/PointingCursor.h"
#include "DAVev/Panel/SymbolIcon.h"

#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

namespace tavrix {

namespace {

constexpr double buttonSymbolSize = 11.5;
constexpr double spacing = 6;
constexpr QMarginsF padding(15, 7, 15, 7);

QFont titleFont()
{
    return PanelText::font(12, QFont::DemiBold);
}

} // namespace

PanelPrimaryButton::PanelPrimaryButton(QString title, std::optional<QString> icon, QColor tint, QColor foreground, std::function<void()> action,
                                       platform::Scheduler &scheduler, QWidget *parent)
    : QAbstractButton(parent), m_icon(std::move(icon)), m_tint(tint), m_foreground(foreground), m_hover(new HoverFade(*this, scheduler, 0.14)),
      m_glow(new PanelGlow(
          *this,
          [this] {
              const double t = PanelGlow::step(m_hover->progress());
              const auto mix = [t](double rest, double hovered) { return rest + (hovered - rest) * t; };
              return PanelGlow::Look{PanelInk::withOpacity(m_tint, mix(0.12, 0.28)), mix(4, 10), 2};
          },
          &PanelShape::capsule))
{
    setText(title);
    setFont(titleFont());
    setAttribute(Qt::WA_TranslucentBackground);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    new PointingCursor(*this);
    connect(m_hover, &HoverFade::changed, this, [this] {
        m_glow->update();
        update();
    });
    connect(this, &QAbstractButton::clicked, this, [action = std::move(action)] {
        if (action)
            action();
    });
}

PanelPrimaryButton::~PanelPrimaryButton()
{
    // Qt sends a leave to a button destroyed under the pointer, after the glow is gone.
    disconnect(m_hover, nullptr, this, nullptr);
    delete m_glow;
}

bool PanelPrimaryButton::isHovering() const
{
    return m_hover->hovering();
}

QSize PanelPrimaryButton::sizeHint() const
{
    const QFontMetricsF metrics(font());
    double width = metrics.horizontalAdvance(text());
    if (m_icon)
        width += buttonSymbolSize + spacing;
    const double height = std::max(metrics.height(), buttonSymbolSize);
    return {int(std::ceil(width + padding.left() + padding.right())), int(std::ceil(height + padding.top() + padding.bottom()))};
}

void PanelPrimaryButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF shape = rect();
    painter.fillPath(PanelShape::capsule(shape), PanelInk::accentGradient(shape));
    PanelShape::strokeInside(painter, shape, PanelShape::capsuleRadius(shape), PanelInk::white(m_hover->mix(0.1, 0.2)));

    const QFontMetricsF metrics(font());
    const double textWidth = metrics.horizontalAdvance(text());
    const double rowWidth = textWidth + (m_icon ? buttonSymbolSize + spacing : 0);
    double x = shape.center().x() - rowWidth / 2;
    if (m_icon) {
        painter.drawImage(QPointF(x, shape.center().y() - buttonSymbolSize / 2), SymbolIcon::render(*m_icon, buttonSymbolSize, m_foreground, devicePixelRatioF()));
        x += buttonSymbolSize + spacing;
    }
    painter.setPen(m_foreground);
    painter.drawText(QRectF(x, shape.top(), textWidth + 1, shape.height()), Qt::AlignVCenter | Qt::AlignLeft, text());
}

bool PanelPrimaryButton::hitButton(const QPoint &pos) const
{
    return PanelShape::capsule(rect()).contains(QPointF(pos) + QPointF(0.5, 0.5));
}

} // namespace tavrix
