#include "DAVev/Screenshot/ThumbView.h"

#include "DAVev/Core/L10n.h"
#include "DAVev/Panel/PanelMenu.h"
#include "DAVev/Panel/PanelText.h"
#include "DAVev/Screenshot/CaptureSpace.h"

#include <QFontMetricsF>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

namespace tavrix {

ThumbView::ThumbView(const QImage &picture, std::optional<QString> hint, const QSize &size)
    : m_picture(picture), m_hint(std::move(hint))
{
    setFixedSize(size);
    setAttribute(Qt::WA_TranslucentBackground);
}

void ThumbView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF bounds = rect();
    QPainterPath rounded;
    rounded.addRoundedRect(bounds, cornerRadius, cornerRadius);
    painter.save();
    painter.setClipPath(rounded);
    painter.drawImage(bounds, m_picture);
    if (m_hint && !m_hint->isEmpty()) {
        // The strip lies along the bottom edge, drawn in y-up view space as the picture's own.
        painter.setTransform(CaptureSpace::canvasTransform(bounds.height()), true);
        painter.fillRect(QRectF(0, 0, bounds.width(), stripHeight), QColor::fromRgbF(0, 0, 0, 0.55));
        const QFont font = PanelText::font(11.5, QFont::DemiBold);
        const QFontMetricsF regular(PanelText::font(11.5, QFont::Normal));
        const double lineHeight = regular.ascent() + regular.descent();
        const QRectF line(6, (stripHeight - lineHeight) / 2, bounds.width() - 12, lineHeight);
        painter.setFont(font);
        painter.setPen(Qt::white);
        const QString text = QFontMetricsF(font).elidedText(*m_hint, Qt::ElideRight, line.width());
        CaptureSpace::drawText(painter, line, Qt::AlignCenter, text);
    }
    painter.restore();
    painter.setPen(QPen(QColor::fromRgbF(1, 1, 1, 0.6), 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(bounds.adjusted(0.5, 0.5, -0.5, -0.5), cornerRadius, cornerRadius);
}

void ThumbView::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton)
        onClick();
    else if (event->button() == Qt::RightButton)
        popUpMenu(event->position().toPoint());
}

// Popped up rather than run, so no nested event loop: closing without a choice re-arms the
// expiry through aboutToHide.
void ThumbView::popUpMenu(const QPoint &at)
{
    onMenuTracking(true);
    if (!m_menu) {
        m_menu = new PanelMenu(this);
        connect(m_menu, &QMenu::aboutToHide, this, [this] { onMenuTracking(false); });
    }
    m_menu->clear();
    m_menu->addAction(L(QStringLiteral("airdrop.reedit")), this, [this] { onClick(); });
    m_menu->addSeparator();
    m_menu->addAction(deleteTitle, this, [this] { onDelete(); });
    m_menu->popup(mapToGlobal(at));
}

} // namespace tavrix
