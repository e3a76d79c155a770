#include "DAVev/Screenshot/ColorBoard.h"

#include "DAVev/Panel/PanelInk.h"
#include "DAVev/Panel/PanelShape.h"

#include <QMouseEvent>
#include <QPainter>

#include <cmath>

namespace tavrix {

ColorBoard::ColorBoard(std::function<void(const RGBAColor &)> onPick, QWidget *parent)
    : QWidget(parent), m_onPick(std::move(onPick))
{
    setAttribute(Qt::WA_TranslucentBackground);
    setFixedSize(sizeHint());
}

RGBAColor ColorBoard::fromHSB(double hue, double saturation, double brightness)
{
    const double h = std::fmod(hue, 1.0) * 6;
    const int sector = int(std::floor(h));
    const double f = h - sector;
    const double p = brightness * (1 - saturation);
    const double q = brightness * (1 - saturation * f);
    const double t = brightness * (1 - saturation * (1 - f));
    const double v = brightness;
    switch (sector) {
    case 0:
        return {v, t, p, 1};
    case 1:
        return {q, v, p, 1};
    case 2:
        return {p, v, t, 1};
    case 3:
        return {p, q, v, 1};
    case 4:
        return {t, p, v, 1};
    default:
        return {v, p, q, 1};
    }
}

ColorBoard::Rows ColorBoard::rows()
{
    Rows rows;
    for (int i = 0; i < columns; ++i) {
        const double hue = i / 10.0;
        rows[0][size_t(i)] = fromHSB(hue, 0.85, 1.0);
        rows[1][size_t(i)] = fromHSB(hue, 0.95, 0.78);
        rows[2][size_t(i)] = fromHSB(hue, 0.45, 1.0);
        const double white = 1 - i / 9.0;
        rows[3][size_t(i)] = {white, white, white, 1};
    }
    return rows;
}

QSize ColorBoard::sizeHint() const
{
    return QSizeF(2 * padding + columns * cell + (columns - 1) * gap, 2 * padding + 4 * cell + 3 * gap).toSize();
}

QRectF ColorBoard::cellRect(int row, int column) const
{
    return {padding + column * (cell + gap), padding + row * (cell + gap), cell, cell};
}

void ColorBoard::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(PanelShape::continuousRect(rect(), 12), QColor::fromRgbF(0.08f, 0.08f, 0.09f, 0.96f));
    const Rows colours = rows();
    for (int row = 0; row < 4; ++row) {
        for (int column = 0; column < columns; ++column) {
            const QRectF cellArea = cellRect(row, column);
            painter.fillPath(PanelShape::continuousRect(cellArea, 5), colours[size_t(row)][size_t(column)].toQColor());
            PanelShape::strokeInside(painter, cellArea, 5, PanelInk::withOpacity(PanelInk::primary(), 0.18));
        }
    }
}

void ColorBoard::mouseReleaseEvent(QMouseEvent *event)
{
    const Rows colours = rows();
    for (int row = 0; row < 4; ++row) {
        for (int column = 0; column < columns; ++column) {
            if (cellRect(row, column).contains(event->position()) && m_onPick) {
                m_onPick(colours[size_t(row)][size_t(column)]);
                return;
            }
        }
    }
}

} // namespace tavrix
