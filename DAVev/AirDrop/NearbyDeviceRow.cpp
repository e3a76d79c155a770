#include "DAVev/AirDrop/NearbyDeviceRow.h"

#include "DAVev/Core/L10n.h"
#include "DAVev/Panel/PanelInk.h"
#include "DAVev/Panel/PanelShape.h"
#include "DAVev/Panel/PanelText.h"
#include "DAVev/Panel/PointingCursor.h"
#include "DAVev/Panel/SymbolIcon.h"

#include <QMouseEvent>
#include <QPainter>

namespace tavrix {

NearbyDeviceRow::NearbyDeviceRow(platform::NearbyDevice device, std::function<void()> onClick, QWidget *parent)
    : QWidget(parent), m_device(std::move(device)), m_onClick(std::move(onClick))
{
    setFixedHeight(height);
    if (isChoosable())
        new PointingCursor(*this);
}

QString NearbyDeviceRow::symbol(const QString &type)
{
    // By KDE Connect's device types.
    static const QHash<QString, QString> byType{
        {QStringLiteral("smartphone"), QStringLiteral("iphone")},
        {QStringLiteral("tablet"), QStringLiteral("ipad")},
        {QStringLiteral("laptop"), QStringLiteral("laptopcomputer")},
        {QStringLiteral("desktop"), QStringLiteral("desktopcomputer")},
        {QStringLiteral("tv"), QStringLiteral("tv")},
    };
    return byType.value(type, QStringLiteral("dot.radiowaves.left.and.right"));
}

void NearbyDeviceRow::setSelected(bool selected)
{
    if (m_selected == selected)
        return;
    m_selected = selected;
    update();
}

void NearbyDeviceRow::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const bool lit = m_selected && isChoosable();
    const QColor fill = lit                          ? PanelInk::withOpacity(PanelInk::accent(), 0.22)
                        : m_hovered && isChoosable() ? PanelInk::surfaceHover()
                                                     : PanelInk::surface();
    PanelShape::paintSurface(painter, QRectF(rect()), 10, fill,
                             lit ? PanelInk::withOpacity(PanelInk::accent(), 0.6) : PanelInk::hairline());

    const double opacity = isChoosable() ? 1 : 0.4;
    const QImage icon = SymbolIcon::render(symbol(m_device.type), 18, PanelInk::white(0.75 * opacity), devicePixelRatioF());
    painter.drawImage(QRectF(12, (height - 18) / 2.0, 18, 18), icon);

    QString note;
    QFont noteFont = PanelText::caption();
    int noteWidth = 0;
    if (!isChoosable()) {
        note = L(QStringLiteral("airdrop.picker.shareOff"));
        noteWidth = QFontMetrics(noteFont).horizontalAdvance(note) + 12;
    }
    const QFont nameFont = PanelText::label();
    painter.setFont(nameFont);
    painter.setPen(PanelInk::white(0.9 * opacity));
    const QRect nameBox(40, 0, width() - 40 - noteWidth - 10, height);
    painter.drawText(nameBox, Qt::AlignVCenter | Qt::AlignLeft,
                     QFontMetrics(nameFont).elidedText(m_device.name, Qt::ElideRight, nameBox.width()));
    if (!note.isEmpty()) {
        painter.setFont(noteFont);
        painter.setPen(PanelInk::tertiary());
        painter.drawText(QRect(width() - noteWidth - 10, 0, noteWidth, height), Qt::AlignVCenter | Qt::AlignRight, note);
    }
}

void NearbyDeviceRow::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && isChoosable() && m_onClick)
        m_onClick();
}

void NearbyDeviceRow::enterEvent(QEnterEvent *)
{
    m_hovered = true;
    update();
}

void NearbyDeviceRow::leaveEvent(QEvent *)
{
    m_hovered = false;
    update();
}

} // namespace tavrix
