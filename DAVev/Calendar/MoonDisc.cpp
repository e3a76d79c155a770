#include "DAVev/Calendar/MoonDisc.h"

#include "DAVev/Calendar/Almanac.h"
#include "DAVev/Panel/PanelGlow.h"
#include "DAVev/Panel/PanelInk.h"

#include <QHash>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace tavrix {

namespace {

const QColor darkSide = PanelInk::rgb(0.09, 0.10, 0.15);
const QColor lightSide = PanelInk::rgb(0.89, 0.91, 1.0);
constexpr double glowBlur = 16;
const PanelGlow::Look glowLook{PanelInk::rgb(0.77, 0.83, 1.0, 0.32), glowBlur, 0};
// Room for the blur to fade out around the circle.
constexpr double glowMargin = 2 * glowBlur;
constexpr double glowCanvas = MoonDisc::glowSide + 2 * glowMargin;

} // namespace

MoonDisc::MoonDisc(platform::Scheduler &scheduler, std::function<bool()> reduceMotion, QWidget *parent)
    : QWidget(parent), m_reduceMotion(std::move(reduceMotion)), m_tween(scheduler)
{
    setAttribute(Qt::WA_TranslucentBackground);
    setFixedHeight(120);
    connect(&m_tween, &PanelTween::changed, this, qOverload<>(&QWidget::update));
}

void MoonDisc::setLunarDay(int lunarDay)
{
    const double target = Almanac::moonFraction(lunarDay);
    m_waxing = Almanac::moonWaxing(lunarDay);
    m_from = fraction();
    m_to = target;
    if (m_reduceMotion && m_reduceMotion())
        m_tween.finish();
    else
        m_tween.start(PanelTween::Curve::easeInOut(phaseDuration));
    update();
}

double MoonDisc::fraction() const
{
    return m_from + (m_to - m_from) * m_tween.progress();
}

QImage MoonDisc::render(double side, double fraction, bool waxing, double devicePixelRatio)
{
    const int pixels = std::max(1, int(std::ceil(side * devicePixelRatio)));
    const QRectF disc(0, 0, side, side);
    QImage light(pixels, pixels, QImage::Format_ARGB32_Premultiplied);
    light.setDevicePixelRatio(devicePixelRatio);
    light.fill(Qt::transparent);
    {
        QPainter painter(&light);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(lightSide);
        painter.drawEllipse(disc);
        // The shadow is the same disc moved sideways: what it covers goes dark.
        painter.setCompositionMode(QPainter::CompositionMode_DestinationOut);
        painter.setBrush(Qt::black);
        const double shift = side * fraction * (waxing ? -1 : 1);
        painter.drawEllipse(disc.translated(shift, 0));
    }
    QImage moon(pixels, pixels, QImage::Format_ARGB32_Premultiplied);
    moon.setDevicePixelRatio(devicePixelRatio);
    moon.fill(Qt::transparent);
    QPainter painter(&moon);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(darkSide);
    painter.drawEllipse(disc);
    painter.drawImage(QPointF(0, 0), light);
    return moon;
}

const QImage &MoonDisc::glow(double devicePixelRatio)
{
    static QHash<double, QImage> rendered;
    auto found = rendered.find(devicePixelRatio);
    if (found == rendered.end()) {
        const QSize canvas{int(glowCanvas), int(glowCanvas)};
        QPainterPath circle;
        circle.addEllipse(QRectF(glowMargin, glowMargin, glowSide, glowSide));
        found = rendered.insert(devicePixelRatio, PanelGlow::render(canvas, devicePixelRatio, circle, glowLook));
    }
    return *found;
}

void MoonDisc::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const QPointF centre = QRectF(rect()).center();
    const double ratio = devicePixelRatioF();
    painter.drawImage(centre - QPointF(glowCanvas, glowCanvas) / 2, glow(ratio));
    painter.drawImage(centre - QPointF(discSide, discSide) / 2, render(discSide, fraction(), m_waxing, ratio));
}

} // namespace tavrix
