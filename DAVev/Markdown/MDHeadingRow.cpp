#include "DAVev/Markdown/MDHeadingRow.h"

#include "DAVev/Panel/PanelInk.h"
#include "DAVev/Panel/PanelShape.h"
#include "DAVev/Panel/PanelText.h"

#include <QEvent>
#include <QFontMetrics>
#include <QPainter>

#include <cmath>

namespace tavrix {

namespace {

constexpr int rowPaddingY = 3;

} // namespace

MDHeadingRow::MDHeadingRow(const MDHeading &heading, Place place, QWidget *parent)
    : QAbstractButton(parent), m_heading(heading), m_place(place)
{
    setText(heading.title);
    setFocusPolicy(Qt::NoFocus);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void MDHeadingRow::setHeading(const MDHeading &heading)
{
    const bool levelChanged = heading.level != m_heading.level;
    m_heading = heading;
    // A new text alone repaints the button and asks for a new layout.
    setText(heading.title);
    if (levelChanged) {
        updateGeometry();
        update();
    }
}

void MDHeadingRow::setCurrent(bool current)
{
    if (current == m_current)
        return;
    m_current = current;
    update();
}

QFont MDHeadingRow::labelFont() const
{
    return labelFont(m_place, m_heading.level, m_current);
}

QFont MDHeadingRow::labelFont(Place place, qint64 level, bool current)
{
    if (place == Place::sidebar)
        return PanelText::font(12, current ? QFont::DemiBold : QFont::Normal);
    const bool top = level < 2;
    return PanelText::font(top ? 13 : 12, current || top ? QFont::DemiBold : QFont::Normal);
}

int MDHeadingRow::heightFor(Place place, qint64 level)
{
    return heightWith(labelFont(place, level, false));
}

int MDHeadingRow::heightWith(const QFont &labelFont)
{
    return QFontMetrics(labelFont).height() + 2 * rowPaddingY;
}

QColor MDHeadingRow::labelColour() const
{
    if (m_current)
        return PanelInk::accent();
    return m_place == Place::sidebar ? PanelInk::white(0.85) : PanelInk::primary();
}

int MDHeadingRow::indent() const
{
    return int(m_heading.level - 1) * (m_place == Place::sidebar ? 12 : 14);
}

int MDHeadingRow::horizontalPadding() const
{
    return m_place == Place::sidebar ? 8 : 6;
}

QSize MDHeadingRow::sizeHint() const
{
    return minimumSizeHint() + QSize(QFontMetrics(labelFont()).horizontalAdvance(text()), 0);
}

// Without the title's width, which takes shaping the text.
QSize MDHeadingRow::minimumSizeHint() const
{
    return {2 * horizontalPadding() + indent(), heightWith(labelFont())};
}

// Each row shown posts itself a repaint; a list of thousands would mark every row dirty, and each
// dirty row costs the next paint a pass over all the rows after it. Rows out of view need none.
bool MDHeadingRow::event(QEvent *event)
{
    if (event->type() == QEvent::UpdateLater && visibleRegion().isEmpty())
        return true;
    return QAbstractButton::event(event);
}

void MDHeadingRow::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (m_current)
        painter.fillPath(PanelShape::continuousRect(QRectF(rect()), 5), PanelInk::withOpacity(PanelInk::accent(), 0.14));
    const QFont font = labelFont();
    painter.setFont(font);
    painter.setPen(labelColour());
    const QRect label = rect().adjusted(horizontalPadding() + indent(), rowPaddingY, -horizontalPadding(), -rowPaddingY);
    painter.drawText(label, Qt::AlignLeft | Qt::AlignVCenter, QFontMetrics(font).elidedText(text(), Qt::ElideRight, label.width()));
}

} // namespace tavrix
