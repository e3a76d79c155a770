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

// A transparent square of `side` with the disc filled in `colour`.
QImage filledDisc(double side, double devicePixelRatio, const QColor &colour)
{
    const int pixels = std::max(1, int(std::ceil(side * devicePixelRatio)));
    QImage image(pixels, pixels, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(devicePixelRatio);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(colour);
    painter.drawEllipse(QRectF(0, 0, side, side));
    return image;
}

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
    const QRectF disc(0, 0, side, side);
    QImage light = filledDisc(side, devicePixelRatio, lightSide);
    {
        // The shadow is the same disc moved sideways: what it covers goes dark.
        QPainter painter(&light);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setCompositionMode(QPainter::CompositionMode_DestinationOut);
        painter.setPen(Qt::NoPen);
        painter.setBrush(Qt::black);
        painter.drawEllipse(disc.translated(side * fraction * (waxing ? -1 : 1), 0));
    }
    QImage moon = filledDisc(side, devicePixelRatio, darkSide);
    QPainter(&moon).drawImage(QPointF(0, 0), light);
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
