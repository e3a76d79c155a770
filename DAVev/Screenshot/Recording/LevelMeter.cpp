#include "DAVev/Screenshot/Recording/LevelMeter.h"

#include "DAVev/Panel/EasedValue.h"
#include "DAVev/Panel/PanelInk.h"
#include "DAVev/Panel/SymbolIcon.h"
#include "DAVev/Screenshot/Recording/LevelRange.h"
#include "DAVev/Screenshot/Recording/RecordGlow.h"

#include <QPainter>

#include <cmath>
#include <utility>

namespace tavrix {

LevelMeter::LevelMeter(QString icon, platform::Scheduler &scheduler, QWidget *parent)
    : QWidget(parent), m_icon(std::move(icon)), m_level(new EasedValue(scheduler, 0.08, 0, this))
{
    setAttribute(Qt::WA_TranslucentBackground);
    setFocusPolicy(Qt::NoFocus);
    setFixedSize(sizeHint());
    connect(m_level, &EasedValue::changed, this, &LevelMeter::redraw);
}

void LevelMeter::setLevel(float level)
{
    const double held = LevelRange::held(level);
    if (std::exchange(m_hasLevel, true))
        m_level->setTarget(held);
    else
        m_level->jumpTo(held);
}

double LevelMeter::shownLevel() const
{
    return m_level->value();
}

QSize LevelMeter::sizeHint() const
{
    // Square, so that the symbol at 1.5 times its size still fits.
    return {int(meterWidth), int(meterWidth)};
}

QRectF LevelMeter::haloBounds() const
{
    const double side = haloDiameter * haloScale() + 2 * glowRadius();
    const QPointF centre = QRectF(geometry()).center();
    return {centre.x() - side / 2, centre.y() - side / 2, side, side};
}

void LevelMeter::paintHalo(QPainter &painter) const
{
    if (shownLevel() <= 0)
        return;
    const double side = haloDiameter * haloScale();
    const QPointF centre = QRectF(geometry()).center();
    const QRectF halo(centre.x() - side / 2, centre.y() - side / 2, side, side);
    RecordGlow::paint(painter, halo, glowRadius(), PanelInk::withOpacity(PanelInk::accent(), glowOpacity() * 0.42));
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(PanelInk::withOpacity(PanelInk::accent(), haloOpacity()));
    painter.drawEllipse(halo);
    painter.restore();
}

void LevelMeter::redraw()
{
    update();
    if (QWidget *bar = parentWidget()) {
        const QRect halo = haloBounds().toAlignedRect();
        bar->update(m_lastHalo.united(halo));
        m_lastHalo = shownLevel() > 0 ? halo : QRect();
    }
}

void LevelMeter::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const double side = symbolSize * symbolScale();
    const QRectF symbol(meterWidth / 2 - side / 2, height() / 2.0 - side / 2, side, side);
    const QColor ink = PanelInk::withOpacity(PanelInk::accent(), symbolOpacity());
    painter.drawImage(symbol, SymbolIcon::render(m_icon, symbolSize, ink, std::ceil(devicePixelRatioF() * 1.5)));
}

} // namespace tavrix
