#include "DAVev/Settings/SettingsSidebarRow.h"

#include "DAVev/Panel/HoverFade.h"
#include "DAVev/Panel/PanelInk.h"
#include "DAVev/Panel/PanelShape.h"
#include "DAVev/Panel/PanelText.h"
#include "DAVev/Panel/SymbolIcon.h"

#include <QPainter>

namespace tavrix {

namespace {

constexpr double hoverDuration = 0.12;
constexpr double iconWidth = 20;
constexpr double rowTextSize = 13;

QFont titleFont(bool selected)
{
    return PanelText::font(rowTextSize, selected ? QFont::Medium : QFont::Normal);
}

} // namespace

SettingsSidebarRow::SettingsSidebarRow(SettingsSection section, const QString &title, bool selected, std::function<void()> action,
                                       platform::Scheduler &scheduler, QWidget *parent)
    : QAbstractButton(parent), m_section(section), m_selected(selected), m_hover(new HoverFade(*this, scheduler, hoverDuration))
{
    setText(title);
    setAccessibleName(title);
    setFocusPolicy(Qt::NoFocus);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    connect(this, &QAbstractButton::clicked, this, [action = std::move(action)] { action(); });
    connect(m_hover, &HoverFade::changed, this, qOverload<>(&QWidget::update));
}

void SettingsSidebarRow::setSelected(bool selected)
{
    if (selected == m_selected)
        return;
    m_selected = selected;
    showWholeTitleWhereElided();
    update();
}

QRectF SettingsSidebarRow::titleBox() const
{
    return QRectF(rect()).adjusted(10 + iconWidth + 10, 8, -10, -8);
}

QString SettingsSidebarRow::shownTitle() const
{
    return QFontMetrics(titleFont(m_selected)).elidedText(text(), Qt::ElideRight, int(titleBox().width()));
}

void SettingsSidebarRow::showWholeTitleWhereElided()
{
    setToolTip(shownTitle() == text() ? QString() : text());
}

void SettingsSidebarRow::resizeEvent(QResizeEvent *event)
{
    QAbstractButton::resizeEvent(event);
    showWholeTitleWhereElided();
}

bool SettingsSidebarRow::isHovering() const
{
    return m_hover->hovering();
}

QSize SettingsSidebarRow::sizeHint() const
{
    return {164, int(8 + QFontMetricsF(PanelText::font(rowTextSize, QFont::Normal)).height() + 8)};
}

void SettingsSidebarRow::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF frame = rect();
    const QColor fill = m_selected ? PanelInk::accent() : PanelInk::white(0.08 * m_hover->progress());
    painter.fillPath(PanelShape::continuousRect(frame, 8), fill);

    const QRectF content = frame.adjusted(10, 8, -10, -8);
    const QColor iconColour = m_selected ? PanelInk::primary() : PanelInk::secondary();
    const QRectF iconBox(content.left(), content.top(), iconWidth, content.height());
    const double ratio = devicePixelRatioF();
    const QRectF glyph(iconBox.center().x() - rowTextSize / 2, iconBox.center().y() - rowTextSize / 2, rowTextSize, rowTextSize);
    painter.drawImage(glyph, SymbolIcon::render(settings_section::icon(m_section), rowTextSize, iconColour, ratio));

    painter.setFont(titleFont(m_selected));
    painter.setPen(PanelInk::primary());
    painter.drawText(titleBox(), Qt::AlignLeft | Qt::AlignVCenter, shownTitle());
}

} // namespace tavrix
