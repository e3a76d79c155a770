#include "DAVev/Settings/SettingsButton.h"

#include "DAVev/Panel/PanelInk.h"
#include "DAVev/Panel/PanelShape.h"
#include "DAVev/Panel/PanelText.h"
#include "DAVev/Panel/PointingCursor.h"
#include "DAVev/Panel/SymbolIcon.h"

#include <QEvent>
#include <QPainter>

namespace tavrix {

namespace {

constexpr double buttonTextSize = 12;
constexpr double buttonRadius = 7;
constexpr int buttonPaddingX = 12;
constexpr int buttonPaddingY = 6;
constexpr int buttonSymbolGap = 6;

} // namespace

SettingsButton::SettingsButton(const QString &text, Role role, QWidget *parent) : SettingsButton(QString(), text, role, parent) {}

SettingsButton::SettingsButton(const QString &symbol, const QString &text, Role role, QWidget *parent)
    : QPushButton(text, parent), m_role(role), m_symbol(symbol)
{
    setAttribute(Qt::WA_Hover);
    setFont(PanelText::font(buttonTextSize, QFont::Medium));
    new PointingCursor(*this);
}

QColor SettingsButton::ink() const
{
    switch (m_role) {
    case Role::prominent: return Qt::white;
    case Role::destructive: return PanelInk::danger();
    case Role::standard: break;
    }
    return PanelInk::primary();
}

QSize SettingsButton::sizeHint() const
{
    const QFontMetricsF metrics(font());
    const double symbol = m_symbol.isEmpty() ? 0 : buttonTextSize + buttonSymbolGap;
    return {int(std::ceil(buttonPaddingX * 2 + symbol + metrics.horizontalAdvance(text()))),
            int(std::ceil(buttonPaddingY * 2 + metrics.height()))};
}

bool SettingsButton::event(QEvent *event)
{
    if (event->type() == QEvent::HoverEnter || event->type() == QEvent::HoverLeave) {
        m_hovering = event->type() == QEvent::HoverEnter;
        update();
    }
    return QPushButton::event(event);
}

void SettingsButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(isEnabled() ? 1 : 0.4);
    const QRectF frame(rect());
    const bool lit = m_hovering || isDown();
    if (m_role == Role::prominent) {
        painter.fillPath(PanelShape::continuousRect(frame, buttonRadius), PanelInk::withOpacity(PanelInk::accent(), lit ? 1 : 0.85));
    } else {
        painter.fillPath(PanelShape::continuousRect(frame, buttonRadius), lit ? PanelInk::surfaceHover() : PanelInk::surfaceElevated());
        PanelShape::strokeInside(painter, frame, buttonRadius, PanelInk::hairline());
    }
    const QFontMetricsF metrics(font());
    const double symbol = m_symbol.isEmpty() ? 0 : buttonTextSize + buttonSymbolGap;
    const double width = symbol + metrics.horizontalAdvance(text());
    double x = frame.center().x() - width / 2;
    if (!m_symbol.isEmpty()) {
        const QRectF glyph(x, frame.center().y() - buttonTextSize / 2, buttonTextSize, buttonTextSize);
        painter.drawImage(glyph, SymbolIcon::render(m_symbol, buttonTextSize, ink(), devicePixelRatioF()));
        x += symbol;
    }
    painter.setFont(font());
    painter.setPen(ink());
    painter.drawText(QRectF(x, frame.top(), frame.right() - x, frame.height()), Qt::AlignLeft | Qt::AlignVCenter, text());
}

} // namespace tavrix
