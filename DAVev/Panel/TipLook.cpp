#include "DAVev/Panel/TipLook.h"

#include "DAVev/Panel/PanelInk.h"
#include "DAVev/Panel/PanelText.h"

#include <QCoreApplication>
#include <QEvent>
#include <QLabel>
#include <QPainter>

namespace tavrix {

namespace {

QLabel *asTip(QObject *object)
{
    auto *label = qobject_cast<QLabel *>(object);
    return label && label->windowType() == Qt::ToolTip ? label : nullptr;
}

} // namespace

TipLook::TipLook()
{
    QCoreApplication::instance()->installEventFilter(this);
}

TipLook::~TipLook()
{
    QCoreApplication::instance()->removeEventFilter(this);
}

// Opaque colours: a tip's window has no alpha, with or without a compositing manager.
void TipLook::paint(QLabel &tip)
{
    const QColor ground(0x26, 0x27, 0x2d);
    QPainter painter(&tip);
    painter.fillRect(tip.rect(), ground);
    painter.setPen(PanelInk::mix(ground, PanelInk::primary(), 0.2));
    painter.drawRect(tip.rect().adjusted(0, 0, -1, -1));
    painter.setPen(PanelInk::primary());
    painter.setFont(tip.font());
    const int margin = tip.margin();
    painter.drawText(tip.rect().adjusted(margin, margin, -margin, -margin), int(tip.alignment()) | (tip.wordWrap() ? Qt::TextWordWrap : 0),
                     tip.text());
}

bool TipLook::eventFilter(QObject *watched, QEvent *event)
{
    QLabel *tip = asTip(watched);
    if (!tip)
        return false;
    if (event->type() == QEvent::Polish)
        tip->setFont(PanelText::font(12, QFont::Normal));
    if (event->type() != QEvent::Paint)
        return false;
    paint(*tip);
    return true;
}

} // namespace tavrix
