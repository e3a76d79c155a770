#include "DAVev/Settings/PickRow.h"

#include "DAVev/Panel/PanelInk.h"
#include "DAVev/Panel/PanelShape.h"
#include "DAVev/Panel/PanelText.h"
#include "DAVev/Panel/SymbolIcon.h"

#include <QPainter>

namespace tavrix {

namespace {

constexpr double textSize = 13;
constexpr double checkSize = 12;

} // namespace

PickRow::PickRow(const QString &title, bool selected, std::function<void()> action, QWidget *parent)
    : QAbstractButton(parent), m_selected(selected)
{
    setText(title);
    setAccessibleName(title);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    connect(this, &QAbstractButton::clicked, this, [action = std::move(action)] { action(); });
}

void PickRow::setSelected(bool selected)
{
    if (selected == m_selected)
        return;
    m_selected = selected;
    update();
}

QSize PickRow::sizeHint() const
{
    return {240, int(9 + QFontMetricsF(PanelText::font(textSize, QFont::Normal)).height() + 9)};
}

void PickRow::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(PanelShape::continuousRect(rect(), 8), m_selected ? PanelInk::rgb(0.43, 0.62, 1.00, 0.12) : PanelInk::white(0.04));
    const QRectF content = QRectF(rect()).adjusted(12, 9, -12, -9);
    painter.setFont(PanelText::font(textSize, QFont::Normal));
    painter.setPen(PanelInk::primary());
    painter.drawText(content.adjusted(0, 0, -(checkSize + 10), 0), Qt::AlignLeft | Qt::AlignVCenter, text());
    if (m_selected) {
        const QRectF check(content.right() - checkSize, content.center().y() - checkSize / 2, checkSize, checkSize);
        painter.drawImage(check, SymbolIcon::render(QStringLiteral("checkmark"), checkSize, PanelInk::accent(), devicePixelRatioF()));
    }
}

} // namespace tavrix
