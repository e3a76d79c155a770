#include "DAVev/Screenshot/VideoEditor/TrimBar.h"

#include "DAVev/Panel/PanelInk.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace tavrix {

namespace {

constexpr double trimCornerRadius = 8;
constexpr double trimHandleRadius = 5;
constexpr double trimFrameWidth = 2;
constexpr double trimHeadWidth = 2;
constexpr QSizeF trimGripSize{2, 18};

} // namespace

TrimBar::TrimBar(VideoEditorState &state, std::function<double()> minGap, QWidget *parent)
    : QWidget(parent), m_state(state), m_minGap(std::move(minGap))
{
    setFixedHeight(barHeight);
    setMinimumWidth(int(2 * handleWidth));
}

QRectF TrimBar::handleRect(double fraction) const
{
    const double width = this->width();
    const double x = std::min(width - handleWidth / 2, std::max(-handleWidth / 2, width * fraction - handleWidth / 2));
    return QRectF(x, 0, handleWidth, height());
}

QRectF TrimBar::startHandleRect() const
{
    return handleRect(m_state.startFrac);
}

QRectF TrimBar::endHandleRect() const
{
    return handleRect(m_state.endFrac);
}

void TrimBar::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    const QPointF at = event->position();
    const double reach = handleReach;
    // The end handle lies above the start handle.
    if (endHandleRect().adjusted(-reach, -reach, reach, reach).contains(at)) {
        m_dragged = Handle::end;
        m_base = m_state.endFrac;
    } else if (startHandleRect().adjusted(-reach, -reach, reach, reach).contains(at)) {
        m_dragged = Handle::start;
        m_base = m_state.startFrac;
    } else {
        return;
    }
    m_pressX = at.x();
    dragTo(at.x());
}

void TrimBar::mouseMoveEvent(QMouseEvent *event)
{
    if (m_dragged)
        dragTo(event->position().x());
}

void TrimBar::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton)
        m_dragged.reset();
}

// Kept inside 0…1 even when the gap leaves no room: such a clip is always kept whole.
void TrimBar::dragTo(double pointerX)
{
    const double width = this->width();
    if (!(width > 0))
        return;
    const double gap = std::min(m_minGap(), 1.0);
    const double candidate = m_base + (pointerX - m_pressX) / width;
    double written = 0;
    if (m_dragged == Handle::start) {
        const double wanted = candidate >= 0 ? candidate : 0;
        written = m_state.startFrac = std::max(0.0, std::min(m_state.endFrac - gap, wanted));
    } else {
        const double wanted = std::isnan(candidate) ? 1 : std::min(candidate, 1.0);
        written = m_state.endFrac = std::min(1.0, std::max(m_state.startFrac + gap, wanted));
    }
    update();
    if (onScrub)
        onScrub(written);
}

void TrimBar::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const double width = this->width();
    const double height = this->height();
    const double xs = width * m_state.startFrac;
    const double xe = width * m_state.endFrac;
    paintFilmstrip(painter);
    const QColor dim(0, 0, 0, 140);
    painter.fillRect(QRectF(0, 0, std::max(0.0, xs), height), dim);
    painter.fillRect(QRectF(xe, 0, std::max(0.0, width - xe), height), dim);
    painter.setPen(QPen(PanelInk::accent(), trimFrameWidth));
    painter.setBrush(Qt::NoBrush);
    const double half = trimFrameWidth / 2;
    painter.drawRect(QRectF(xs + half, half, std::max(0.0, xe - xs - trimFrameWidth), height - trimFrameWidth));
    const double xp = std::min(width - trimHeadWidth, std::max(0.0, width * m_state.playFrac));
    painter.fillRect(QRectF(xp - 1, 0, trimHeadWidth + 2, height), QColor(0, 0, 0, 84));
    painter.fillRect(QRectF(xp, 0, trimHeadWidth, height), Qt::white);
    paintHandle(painter, startHandleRect());
    paintHandle(painter, endHandleRect());
}

void TrimBar::paintFilmstrip(QPainter &painter) const
{
    QPainterPath clip;
    clip.addRoundedRect(QRectF(rect()), trimCornerRadius, trimCornerRadius);
    painter.save();
    painter.setClipPath(clip);
    const auto &thumbnails = m_state.thumbnails;
    if (thumbnails.empty()) {
        painter.fillRect(rect(), PanelInk::white(0.08));
    } else {
        const double cell = double(width()) / double(thumbnails.size());
        for (std::size_t index = 0; index < thumbnails.size(); ++index) {
            const QRectF target(cell * double(index), 0, cell, height());
            const QImage &image = thumbnails[index];
            const QSizeF filled = QSizeF(image.size()).scaled(target.size(), Qt::KeepAspectRatioByExpanding);
            const QSizeF source(image.width() * target.width() / filled.width(), image.height() * target.height() / filled.height());
            const QRectF from(QPointF((image.width() - source.width()) / 2, (image.height() - source.height()) / 2), source);
            painter.drawImage(target, image, from);
        }
    }
    painter.restore();
}

void TrimBar::paintHandle(QPainter &painter, const QRectF &rect) const
{
    painter.setPen(Qt::NoPen);
    // A soft shadow, 2 around.
    for (const auto &[spread, alpha] : {std::pair{2.0, 26}, std::pair{1.0, 40}}) {
        painter.setBrush(QColor(0, 0, 0, alpha));
        painter.drawRoundedRect(rect.adjusted(-spread, -spread, spread, spread), trimHandleRadius + spread, trimHandleRadius + spread);
    }
    painter.setBrush(PanelInk::accent());
    painter.drawRoundedRect(rect, trimHandleRadius, trimHandleRadius);
    QRectF grip({}, trimGripSize);
    grip.moveCenter(rect.center());
    painter.setBrush(PanelInk::white(0.85));
    painter.drawRoundedRect(grip, 1, 1);
}

} // namespace tavrix
