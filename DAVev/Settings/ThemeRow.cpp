#include "DAVev/Settings/ThemeRow.h"

#include "DAVev/Panel/PanelInk.h"
#include "DAVev/Panel/PanelShape.h"
#include "DAVev/Panel/PanelText.h"
#include "DAVev/Panel/ResourceImage.h"
#include "DAVev/Panel/SymbolIcon.h"

#include <QEvent>
#include <QPainter>

namespace tavrix {

namespace {

constexpr double markSize = 16;

} // namespace

ThemeRow::ThemeRow(PanelTheme theme, bool selected, std::function<void()> action, QWidget *parent)
    : QAbstractButton(parent), m_theme(theme), m_selected(selected)
{
    setText(panel_theme::title(theme));
    setAccessibleName(text());
    setAttribute(Qt::WA_Hover);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    connect(this, &QAbstractButton::clicked, this, [action = std::move(action)] { action(); });
}

void ThemeRow::setSelected(bool selected)
{
    if (selected == m_selected)
        return;
    m_selected = selected;
    update();
}

QImage ThemeRow::thumb(PanelTheme theme, double devicePixelRatio)
{
    const QSize pixels = (QSizeF(thumbSize) * devicePixelRatio).toSize();
    QImage out(pixels, QImage::Format_ARGB32_Premultiplied);
    out.setDevicePixelRatio(devicePixelRatio);
    QPainter painter(&out);
    const QRectF area(QPointF(0, 0), QSizeF(thumbSize));
    const std::optional<QString> name = panel_theme::backgroundImage(theme);
    const QImage picture = name ? ResourceImage::named(*name) : QImage();
    if (!picture.isNull()) {
        ResourceImage::drawAspectFill(painter, area, picture);
    } else {
        QLinearGradient gradient(area.topLeft(), area.bottomLeft());
        gradient.setColorAt(0, QColor(217, 198, 158));
        gradient.setColorAt(1, QColor(203, 180, 135));
        painter.fillRect(area, gradient);
    }
    return out;
}

QSize ThemeRow::sizeHint() const
{
    return {320, 6 + std::max(thumbSize.height(), 34) + 6};
}

bool ThemeRow::event(QEvent *event)
{
    if (event->type() == QEvent::Enter || event->type() == QEvent::Leave) {
        m_hovering = event->type() == QEvent::Enter;
        update();
    }
    return QAbstractButton::event(event);
}

void ThemeRow::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const double fill = m_hovering ? 0.08 : m_selected ? 0.05 : 0;
    painter.fillPath(PanelShape::continuousRect(rect(), 9), PanelInk::white(fill));

    const QRectF content = QRectF(rect()).adjusted(8, 6, -8, -6);
    const QRectF thumbBox(content.left(), content.center().y() - thumbSize.height() / 2.0, thumbSize.width(), thumbSize.height());
    painter.save();
    painter.setClipPath(PanelShape::continuousRect(thumbBox, 7));
    painter.drawImage(thumbBox, thumb(m_theme, devicePixelRatioF()));
    painter.restore();
    PanelShape::strokeInside(painter, thumbBox, 7, QColor::fromRgbF(0, 0, 0, 0.12f));

    const QRectF texts = content.adjusted(thumbSize.width() + 11, 0, -(markSize + 11), 0);
    const QFont nameFont = PanelText::font(13, QFont::Medium);
    const QFont descFont = PanelText::font(11, QFont::Normal);
    const double nameHeight = QFontMetricsF(nameFont).height();
    const double block = nameHeight + 1 + QFontMetricsF(descFont).height();
    const double top = texts.center().y() - block / 2;
    painter.setFont(nameFont);
    painter.setPen(PanelInk::primary());
    painter.drawText(QRectF(texts.left(), top, texts.width(), nameHeight), Qt::AlignLeft | Qt::AlignVCenter, text());
    painter.setFont(descFont);
    painter.setPen(PanelInk::secondary());
    painter.drawText(QRectF(texts.left(), top + nameHeight + 1, texts.width(), block - nameHeight - 1), Qt::AlignLeft | Qt::AlignVCenter,
                     panel_theme::subtitle(m_theme));

    const QRectF mark(content.right() - markSize, content.center().y() - markSize / 2, markSize, markSize);
    const QImage symbol = m_selected ? SymbolIcon::render(QStringLiteral("checkmark.circle.fill"), markSize, PanelInk::accent(), devicePixelRatioF())
                                     : SymbolIcon::render(QStringLiteral("circle"), markSize, PanelInk::withOpacity(PanelInk::secondary(), 0.4),
                                                          devicePixelRatioF());
    painter.drawImage(mark, symbol);
}

} // namespace tavrix
