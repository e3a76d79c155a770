#include "DAVev/Panel/PaintedButton.h"

#include "DAVev/Panel/PointingCursor.h"

#include <QPainter>

#include <cmath>

namespace tavrix {

PaintedButton::PaintedButton(QSize size, Paint paint, std::function<void()> action, QWidget *parent)
    : QAbstractButton(parent), m_size(size), m_paint(std::move(paint)), m_cursor(std::make_unique<PointingCursor>(*this))
{
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_TranslucentBackground);
    connect(this, &QAbstractButton::clicked, this, [action = std::move(action)] { action(); });
}

PaintedButton::~PaintedButton() = default;

void PaintedButton::setLabel(const QString &text, double width)
{
    setText(text);
    m_size.setWidth(int(std::ceil(width)));
    updateGeometry();
    update();
}

void PaintedButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    m_paint(painter, QRectF(rect()), text());
}

} // namespace tavrix
