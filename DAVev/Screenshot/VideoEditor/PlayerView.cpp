#include "DAVev/Screenshot/VideoEditor/PlayerView.h"

#include <QPainter>

namespace tavrix {

PlayerView::PlayerView(platform::MoviePlayer &player, QWidget *parent) : QWidget(parent), m_player(player)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
    m_player.onPicture = [this] { update(); };
}

PlayerView::~PlayerView()
{
    m_player.onPicture = nullptr;
}

QRectF PlayerView::pictureRect() const
{
    const QImage picture = m_player.latestPicture();
    if (picture.isNull())
        return {};
    const QSizeF fitted = QSizeF(picture.size()).scaled(QSizeF(size()), Qt::KeepAspectRatio);
    return QRectF(QPointF((width() - fitted.width()) / 2, (height() - fitted.height()) / 2), fitted);
}

void PlayerView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), Qt::black);
    const QImage picture = m_player.latestPicture();
    if (picture.isNull())
        return;
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(pictureRect(), picture);
}

void PlayerView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    m_player.setPictureSize((QSizeF(size()) * devicePixelRatioF()).toSize());
}

} // namespace tavrix
