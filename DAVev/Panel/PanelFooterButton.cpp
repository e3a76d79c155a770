#include "DAVev/Panel/PanelFooterButton.h"

#include "DAVev/Panel/PanelInk.h"
#include "DAVev/Panel/PanelShape.h"
#include "DAVev/Panel/PanelText.h"
#include "DAVev/Panel/PointingCursor.h"
#include "DAVev/Panel/ToolAccent.h"

#include <QFontMetricsF>
#include <QPainter>

namespace tavrix {

namespace {

constexpr double cornerRadius = 8;
constexpr QSizeF padding{12, 5};
constexpr double disabledOpacity = 0.4;

} // namespace

PanelFooterButton::PanelFooterButton(const QString &title, Style style, QWidget *parent)
    : QAbstractButton(parent), m_style(style), m_cursor(std::make_unique<PointingCursor>(*this))
{
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_TranslucentBackground);
    setFont(PanelText::font(11.5, style.primary ? QFont::Medium : QFont::Normal));
    setText(title);
}

PanelFooterButton::~PanelFooterButton() = default;

void PanelFooterButton::setTitle(const QString &title)
{
    setText(title);
    updateGeometry();
    update();
}

QSize PanelFooterButton::sizeHint() const
{
    const QFontMetricsF metrics(font());
    return QSizeF(std::ceil(metrics.horizontalAdvance(text())) + 2 * padding.width(), std::ceil(metrics.height()) + 2 * padding.height())
        .toSize();
}

void PanelFooterButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(isEnabled() ? 1 : disabledOpacity);
    const QRectF card = rect();
    const QColor fill = m_style.primary ? PanelInk::withOpacity(PanelInk::accent(), 0.16)
                                        : (m_style.bordered ? PanelInk::surface() : PanelInk::white(0.06));
    painter.fillPath(PanelShape::continuousRect(card, cornerRadius), fill);
    if (m_style.bordered)
        PanelShape::strokeInside(painter, card, cornerRadius,
                                 m_style.primary ? PanelInk::withOpacity(PanelInk::accent(), 0.22) : PanelInk::hairline());
    painter.setFont(font());
    painter.setPen(m_style.primary ? toolAccent() : (m_style.alone ? PanelInk::secondary() : PanelInk::tertiary()));
    painter.drawText(card, Qt::AlignCenter, text());
}

} // namespace tavrix
