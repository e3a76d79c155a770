#include "DAVev/DevTools/Pill.h"

#include "DAVev/Panel/HoverFade.h"
#include "DAVev/Panel/PanelInk.h"
#include "DAVev/Panel/PanelShape.h"
#include "DAVev/Panel/PanelText.h"
#include "DAVev/Panel/PointingCursor.h"

#include <QFontMetricsF>
#include <QPainter>

namespace tavrix::devtools {

namespace {

constexpr double horizontalPadding = 13;
constexpr double verticalPadding = 5;
constexpr double pillRadius = 8;

} // namespace

QColor Pill::accentText()
{
    return PanelInk::rgb(0.62, 0.70, 1.00);
}

Pill::Pill(const QString &title, bool primary, bool dim, std::function<void()> action, platform::Scheduler &scheduler, QWidget *parent)
    : QAbstractButton(parent), m_primary(primary), m_dim(dim), m_hover(new HoverFade(*this, scheduler, 0.12))
{
    setText(title);
    setAttribute(Qt::WA_TranslucentBackground);
    setFocusPolicy(Qt::NoFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    new PointingCursor(*this);
    connect(m_hover, &HoverFade::changed, this, qOverload<>(&QWidget::update));
    connect(this, &QAbstractButton::clicked, this, [action = std::move(action)] {
        if (action)
            action();
    });
}

void Pill::setTitle(const QString &title)
{
    if (title == text())
        return;
    setText(title);
    updateGeometry();
}

void Pill::setPrimary(bool primary)
{
    if (primary == m_primary)
        return;
    m_primary = primary;
    updateGeometry();
    update();
}

bool Pill::isHovering() const
{
    return m_hover->hovering();
}

QFont Pill::labelFont() const
{
    return PanelText::font(11.5, m_primary ? QFont::Medium : QFont::Normal);
}

QSize Pill::sizeHint() const
{
    const QFontMetricsF metrics(labelFont());
    return QSizeF(std::ceil(metrics.horizontalAdvance(text())) + 2 * horizontalPadding, std::ceil(metrics.height()) + 2 * verticalPadding)
        .toSize();
}

void Pill::setOpacity(double opacity)
{
    if (opacity == m_opacity)
        return;
    m_opacity = opacity;
    update();
}

void Pill::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(m_opacity);
    const QColor fill = m_primary ? PanelInk::withOpacity(PanelInk::accent(), m_hover->mix(0.16, 0.24)) : PanelInk::white(m_hover->mix(0.06, 0.10));
    painter.fillPath(PanelShape::continuousRect(rect(), pillRadius), fill);
    painter.setFont(labelFont());
    painter.setPen(m_primary ? accentText() : m_dim ? PanelInk::tertiary() : PanelInk::secondary());
    painter.drawText(rect(), Qt::AlignCenter, text());
}

} // namespace tavrix::devtools
