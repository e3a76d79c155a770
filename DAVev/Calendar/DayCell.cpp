#include "DAVev/Calendar/DayCell.h"

#include "DAVev/Core/L10n.h"
#include "DAVev/Panel/HoverFade.h"
#include "DAVev/Panel/PanelInk.h"
#include "DAVev/Panel/PanelShape.h"
#include "DAVev/Panel/PanelText.h"
#include "DAVev/Panel/PointingCursor.h"

#include <QFontMetricsF>
#include <QPainter>

namespace tavrix {

namespace {

constexpr double badgeInset = 3;
constexpr double badgeRadius = 4;

} // namespace

DayCell::DayCell(platform::Scheduler &scheduler, QWidget *parent)
    : QAbstractButton(parent), m_hover(new HoverFade(*this, scheduler, hoverDuration))
{
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_TranslucentBackground);
    setMinimumHeight(height);
    setMaximumHeight(height);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    connect(m_hover, &HoverFade::changed, this, qOverload<>(&QWidget::update));
}

DayCell::~DayCell() = default;

void DayCell::setCell(const CalendarPanelModel::Cell &cell)
{
    m_cell = cell;
    const bool live = cell.dayNum.has_value();
    setEnabled(live);
    // The hand comes and goes with the date, never left pushed by a cell that lost it.
    if (live && !m_cursor)
        m_cursor = std::make_unique<PointingCursor>(*this);
    else if (!live)
        m_cursor.reset();
    update();
}

bool DayCell::isHovering() const
{
    return m_cell.dayNum && m_hover->hovering();
}

bool DayCell::showsPointingHand() const
{
    return m_cursor && m_cursor->isPushed();
}

QColor DayCell::badgeColour(HolidayKind kind)
{
    return kind == HolidayKind::rest ? PanelInk::rgb(0.85, 0.30, 0.34) : PanelInk::rgb(0.30, 0.52, 0.62);
}

QColor DayCell::restFill() const
{
    return m_cell.isOutOfMonth ? QColor(Qt::transparent) : PanelInk::white(0.04);
}

QColor DayCell::numberInk() const
{
    if (m_cell.isToday)
        return Qt::white;
    if (m_cell.isOutOfMonth)
        return PanelInk::quaternary();
    return m_cell.isWeekend ? PanelInk::weekend() : PanelInk::primary();
}

QColor DayCell::sublabelInk() const
{
    if (m_cell.isToday)
        return PanelInk::white(0.95);
    switch (m_cell.sub ? m_cell.sub->kind : DaySublabelKind::lunar) {
    case DaySublabelKind::term: return PanelInk::term();
    case DaySublabelKind::festival: return PanelInk::festival();
    case DaySublabelKind::lunar: break;
    }
    return PanelInk::tertiary();
}

void DayCell::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF area(rect());
    const QPainterPath shape = PanelShape::continuousRect(area, cornerRadius);
    if (m_cell.isToday) {
        painter.fillPath(shape, PanelInk::accentGradient(area));
        QLinearGradient sheen(area.topLeft(), QPointF(area.left(), area.center().y()));
        sheen.setColorAt(0, PanelInk::white(0.18));
        sheen.setColorAt(1, Qt::transparent);
        painter.fillPath(shape, sheen);
    } else if (m_cell.dayNum) {
        painter.fillPath(shape, PanelInk::mix(restFill(), PanelInk::surfaceHover(), m_hover->progress()));
    }
    if (!m_cell.dayNum)
        return;

    const QFont numberFont = PanelText::font(16, QFont::Medium);
    const QFont subFont = PanelText::font(9, QFont::Normal);
    const double numberHeight = QFontMetricsF(numberFont).height();
    const double subHeight = m_cell.sub ? QFontMetricsF(subFont).height() + 1 : 0;
    const double top = area.center().y() - (numberHeight + subHeight) / 2;
    painter.setFont(numberFont);
    painter.setPen(numberInk());
    painter.drawText(QRectF(0, top, area.width(), numberHeight), Qt::AlignCenter, QString::number(*m_cell.dayNum));
    if (m_cell.sub) {
        painter.setFont(subFont);
        painter.setPen(sublabelInk());
        const QString text = QFontMetricsF(subFont).elidedText(m_cell.sub->text, Qt::ElideRight, area.width() - 2);
        painter.drawText(QRectF(0, top + numberHeight + 1, area.width(), subHeight - 1), Qt::AlignCenter, text);
    }
    if (m_cell.holiday)
        paintBadge(painter, *m_cell.holiday);
    if (m_cell.isSelected && !m_cell.isToday)
        PanelShape::strokeInside(painter, area, cornerRadius, PanelInk::accent(), ringWidth);
}

void DayCell::paintBadge(QPainter &painter, HolidayKind kind) const
{
    const QString text = L(kind == HolidayKind::rest ? QStringLiteral("calendar.badge.rest") : QStringLiteral("calendar.badge.work"));
    const QFont font = PanelText::font(9, QFont::DemiBold);
    const QFontMetricsF metrics(font);
    const QSizeF size(metrics.horizontalAdvance(text) + 8, metrics.height() + 3);
    const QRectF badge(QPointF(width() - badgeInset - size.width(), badgeInset), size);
    painter.fillPath(PanelShape::continuousRect(badge, badgeRadius), badgeColour(kind));
    PanelShape::strokeInside(painter, badge, badgeRadius, PanelInk::white(0.25));
    painter.setFont(font);
    painter.setPen(Qt::white);
    painter.drawText(badge, Qt::AlignCenter, text);
}

} // namespace tavrix
