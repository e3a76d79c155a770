#include "DAVev/AirDrop/AirDropDropTray.h"

#include "DAVev/Core/L10n.h"
#include "DAVev/Panel/PanelInk.h"
#include "DAVev/Panel/PanelShape.h"
#include "DAVev/Panel/PanelText.h"
#include "DAVev/Panel/SymbolIcon.h"

#include <QDragEnterEvent>
#include <QMimeData>
#include <QPainter>

namespace tavrix {

AirDropDropTray::AirDropDropTray(Callbacks callbacks, QWidget *parent) : QWidget(parent), m_callbacks(std::move(callbacks))
{
    setFixedHeight(height);
    setAcceptDrops(true);
}

QList<QUrl> AirDropDropTray::filesOf(const QMimeData &data)
{
    QList<QUrl> files;
    for (const QUrl &url : data.urls())
        if (url.isLocalFile())
            files << url;
    return files;
}

void AirDropDropTray::setTargeted(bool targeted)
{
    if (m_targeted == targeted)
        return;
    m_targeted = targeted;
    update();
    if (targeted && m_callbacks.onRaise)
        m_callbacks.onRaise();
}

void AirDropDropTray::dragEnterEvent(QDragEnterEvent *event)
{
    // A drag without a file (a web link alone) is not taken and lights nothing.
    if (filesOf(*event->mimeData()).isEmpty()) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    setTargeted(true);
}

void AirDropDropTray::dragLeaveEvent(QDragLeaveEvent *)
{
    setTargeted(false);
}

void AirDropDropTray::dropEvent(QDropEvent *event)
{
    setTargeted(false);
    event->acceptProposedAction();
    if (m_callbacks.onDrop)
        m_callbacks.onDrop(filesOf(*event->mimeData()));
}

void AirDropDropTray::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF frame(rect());
    const QColor fill = m_targeted ? PanelInk::withOpacity(PanelInk::accent(), 0.18) : PanelInk::surfaceElevated();
    painter.fillPath(PanelShape::continuousRect(frame, 16), fill);
    PanelShape::strokeInside(painter, frame, 14, PanelInk::withOpacity(PanelInk::accent(), m_targeted ? 0.9 : 0.22),
                             m_targeted ? 1.5 : 1);

    const QPointF centre(frame.center().x(), frame.center().y() - 18);
    for (const auto &[diameter, opacity] : {std::pair{80.0, 0.22}, std::pair{124.0, 0.12}}) {
        painter.setPen(QPen(PanelInk::withOpacity(PanelInk::accent(), opacity), 1));
        painter.setBrush(Qt::NoBrush);
        painter.drawEllipse(centre, diameter / 2, diameter / 2);
    }
    const QImage arrow = SymbolIcon::render(QStringLiteral("arrow.down.to.line"), 26, PanelInk::accentBright(), devicePixelRatioF());
    painter.drawImage(QRectF(centre.x() - 13, centre.y() - 13, 26, 26), arrow);

    painter.setFont(PanelText::font(12.5, QFont::Medium));
    painter.setPen(PanelInk::primary());
    const QString title = L(m_targeted ? QStringLiteral("airdrop.drop.release") : QStringLiteral("airdrop.drop.title"));
    painter.drawText(QRectF(0, centre.y() + 20, width(), 18), Qt::AlignHCenter | Qt::AlignVCenter, title);
    painter.setFont(PanelText::font(10.5, QFont::Normal));
    painter.setPen(PanelInk::white(0.42));
    painter.drawText(QRectF(8, centre.y() + 40, width() - 16, 16), Qt::AlignHCenter | Qt::AlignVCenter,
                     L(QStringLiteral("airdrop.drop.sub")));
}

} // namespace tavrix
