#include "DAVev/Screenshot/Recording/KeystrokePill.h"

#include "DAVev/Panel/PanelText.h"
#include "Platform/Runtime/Scheduler.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace tavrix {

namespace {

const QColor pillGround = QColor::fromRgbF(0, 0, 0, 0.72f);

} // namespace

KeystrokePill::KeystrokePill(platform::Scheduler &scheduler, QWidget *parent)
    : QWidget(parent), m_scheduler(scheduler), m_fade(scheduler, this)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    QWidget::hide();
}

QFont KeystrokePill::font()
{
    return PanelText::font(17, QFont::DemiBold);
}

void KeystrokePill::show(const QString &text)
{
    if (text.isEmpty() || !parentWidget())
        return;
    m_text = text;
    const QFontMetricsF metrics(font());
    const QSize label(int(std::ceil(metrics.horizontalAdvance(text))), int(std::ceil(metrics.height())));
    const QSize size = label + 2 * padding;
    const QWidget &host = *parentWidget();
    const double x = (host.width() - size.width()) * 0.5;
    const double y = host.height() - bottomInset - size.height();
    const QRegion before = shape();
    setGeometry(QRect(QPoint(int(std::lround(x)), int(std::lround(y))), size));
    QWidget::show();
    update();
    m_hideWork.cancel();
    fadeTo(1, fadeInSeconds);
    m_hideWork = m_scheduler.after(holdSeconds, [this] { fadeTo(0, fadeOutSeconds); });
    if (shape() != before)
        emit shapeChanged();
}

void KeystrokePill::stop()
{
    m_hideWork.cancel();
    m_fade.finish();
    m_text.clear();
    setAlpha(0);
}

void KeystrokePill::setComposited(bool composited)
{
    m_composited = composited;
    update();
}

QRegion KeystrokePill::shape() const
{
    if (!isShowing() || !isVisible())
        return {};
    if (m_composited)
        return QRegion(geometry());
    QPainterPath outline;
    outline.addRoundedRect(QRectF(geometry()), radius, radius);
    return QRegion(outline.toFillPolygon().toPolygon());
}

void KeystrokePill::fadeTo(double target, double seconds)
{
    const double from = m_alpha;
    m_fade.start(PanelTween::Curve::easeInOut(seconds), [this, from, target](double p) { setAlpha(from + (target - from) * p); }, {});
}

void KeystrokePill::setAlpha(double alpha)
{
    if (alpha == m_alpha)
        return;
    const bool wasShowing = isShowing();
    m_alpha = alpha;
    update();
    if (wasShowing != isShowing())
        emit shapeChanged();
}

void KeystrokePill::paintEvent(QPaintEvent *)
{
    if (!isShowing())
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(m_composited ? m_alpha : 1.0);
    QColor ground = pillGround;
    if (!m_composited)
        ground.setAlphaF(1);
    painter.setPen(Qt::NoPen);
    painter.setBrush(ground);
    painter.drawRoundedRect(QRectF(rect()), radius, radius);
    painter.setFont(font());
    painter.setPen(Qt::white);
    painter.drawText(QRectF(rect()).adjusted(padding.width(), padding.height(), -padding.width(), -padding.height()),
                     Qt::AlignCenter, m_text);
}

} // namespace tavrix
