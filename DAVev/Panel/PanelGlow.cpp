#include "DAVev/Panel/PanelGlow.h"

#include "DAVev/Panel/PanelImageCache.h"

#include <QEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>
#include <vector>

namespace tavrix {

namespace {

// One pass of a running-sum box blur over the alpha channel, along rows or columns.
void boxBlur(QImage &image, int radius, bool rows)
{
    const int outer = rows ? image.height() : image.width();
    const int inner = rows ? image.width() : image.height();
    std::vector<int> line(inner);
    for (int o = 0; o < outer; ++o) {
        const auto at = [&](int i) -> QRgb & {
            return rows ? reinterpret_cast<QRgb *>(image.scanLine(o))[i] : reinterpret_cast<QRgb *>(image.scanLine(i))[o];
        };
        for (int i = 0; i < inner; ++i)
            line[i] = qAlpha(at(i));
        int sum = 0;
        const int window = 2 * radius + 1;
        for (int i = -radius; i <= radius; ++i)
            sum += (i >= 0 && i < inner) ? line[i] : 0;
        for (int i = 0; i < inner; ++i) {
            at(i) = qRgba(0, 0, 0, sum / window);
            const int leaving = i - radius, entering = i + radius + 1;
            sum += (entering < inner ? line[entering] : 0) - (leaving >= 0 ? line[leaving] : 0);
        }
    }
}

} // namespace

QImage PanelGlow::blurAlpha(QImage image, double sigma)
{
    const int radius = std::max(0, int(std::lround((std::sqrt(4 * sigma * sigma + 1) - 1) / 2)));
    for (int pass = 0; pass < 3; ++pass) {
        boxBlur(image, radius, true);
        boxBlur(image, radius, false);
    }
    return image;
}

PanelGlow::PanelGlow(QWidget &control, std::function<Look()> look, std::function<QPainterPath(const QRectF &)> shape)
    : QWidget(control.parentWidget()), m_control(control), m_look(std::move(look)), m_shape(std::move(shape))
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_TranslucentBackground);
    control.installEventFilter(this);
    follow();
}

bool PanelGlow::eventFilter(QObject *, QEvent *event)
{
    switch (event->type()) {
    case QEvent::Move:
    case QEvent::Resize:
    case QEvent::Show:
    case QEvent::Hide:
    // A control hidden or shown before its window is on screen gets only these.
    case QEvent::ShowToParent:
    case QEvent::HideToParent:
        follow();
        break;
    case QEvent::ParentChange:
        setParent(m_control.parentWidget());
        follow();
        break;
    default:
        break;
    }
    return false;
}

void PanelGlow::follow()
{
    if (!parentWidget())
        return;
    const QRect wanted = m_control.geometry().adjusted(-spread, -spread, spread, spread);
    if (geometry() != wanted)
        setGeometry(wanted);
    setVisible(m_control.isVisibleTo(parentWidget()));
    stackUnder(&m_control);
}

double PanelGlow::step(double progress)
{
    return std::round(std::clamp(progress, 0.0, 1.0) * steps) / steps;
}

QImage PanelGlow::render(const QSize &size, double ratio, const QPainterPath &shape, const Look &look)
{
    PanelImageKey key("glow");
    key << QSizeF(size) << ratio << look.colour << look.radius << look.drop;
    for (int i = 0; i < shape.elementCount(); ++i) {
        const QPainterPath::Element element = shape.elementAt(i);
        key << double(element.type) << element.x << element.y;
    }
    return PanelImageCache::shared().image(key.bytes(), [&] { return draw(size, ratio, shape, look); });
}

QImage PanelGlow::draw(const QSize &size, double ratio, const QPainterPath &shape, const Look &look)
{
    QImage mask((size * ratio), QImage::Format_ARGB32);
    mask.fill(Qt::transparent);
    {
        QPainter painter(&mask);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.scale(ratio, ratio);
        painter.translate(0, look.drop);
        painter.fillPath(shape, Qt::black);
    }
    mask = blurAlpha(mask, look.radius * ratio);
    QImage glow(mask.size(), QImage::Format_ARGB32_Premultiplied);
    glow.fill(look.colour);
    QPainter tint(&glow);
    tint.setCompositionMode(QPainter::CompositionMode_DestinationIn);
    tint.drawImage(0, 0, mask);
    tint.end();
    glow.setDevicePixelRatio(ratio);
    return glow;
}

void PanelGlow::paintEvent(QPaintEvent *)
{
    const QPainterPath shape = m_shape(QRectF(QPointF(0, 0), QSizeF(m_control.size()))).translated(spread, spread);
    QPainter(this).drawImage(0, 0, render(size(), devicePixelRatioF(), shape, m_look()));
}

} // namespace tavrix
