#include "DAVev/Settings/AccountFieldRow.h"

#include "DAVev/Panel/FieldPalette.h"
#include "DAVev/Panel/LineFieldBound.h"
#include "DAVev/Panel/PanelInk.h"
#include "DAVev/Panel/PanelShape.h"
#include "DAVev/Panel/PanelText.h"
#include "DAVev/Panel/SymbolIcon.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>

namespace tavrix {

namespace {

constexpr double radius = 9;

} // namespace

AccountFieldRow::AccountFieldRow(const QString &symbol, const QString &placeholder, bool secure, bool reduceMotion,
                                 platform::Scheduler &scheduler, QWidget *parent)
    : QWidget(parent), m_field(new QLineEdit(this)), m_reduceMotion(reduceMotion), m_tween(scheduler)
{
    setFixedHeight(height);
    setAccessibleName(placeholder);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(12, 0, 12, 0);
    row->setSpacing(9);
    auto *icon = new QLabel(this);
    icon->setFixedWidth(16);
    icon->setAlignment(Qt::AlignCenter);
    icon->setPixmap(QPixmap::fromImage(SymbolIcon::render(symbol, 14, PanelInk::secondary(), devicePixelRatioF())));
    row->addWidget(icon);

    m_field->setFrame(false);
    LineFieldBound::apply(*m_field);
    m_field->setPlaceholderText(placeholder);
    m_field->setAccessibleName(placeholder);
    m_field->setFont(PanelText::font(13, QFont::Normal));
    FieldPalette::apply(*m_field, PanelInk::primary(), PanelInk::tertiary());
    if (secure) {
        m_field->setEchoMode(QLineEdit::Password);
        m_field->setInputMethodHints(Qt::ImhSensitiveData | Qt::ImhNoPredictiveText);
    } else {
        m_field->setInputMethodHints(Qt::ImhEmailCharactersOnly);
    }
    m_field->installEventFilter(this);
    row->addWidget(m_field, 1);
}

void AccountFieldRow::mousePressEvent(QMouseEvent *event)
{
    if (isEnabled())
        m_field->setFocus(Qt::MouseFocusReason);
    QWidget::mousePressEvent(event);
}

void AccountFieldRow::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    // Nothing ticks for a page that is not on screen.
    if (m_tween.isAnimating())
        m_tween.finish();
}

bool AccountFieldRow::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_field && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut))
        followFocus(event->type() == QEvent::FocusIn);
    return QWidget::eventFilter(watched, event);
}

void AccountFieldRow::followFocus(bool focused)
{
    const double from = m_focus;
    const double to = focused ? 1 : 0;
    if (m_reduceMotion || !isVisible()) {
        m_focus = to;
        update();
        return;
    }
    m_tween.start(PanelTween::Curve::easeOut(0.15), [this, from, to](double progress) {
        m_focus = from + (to - from) * progress;
        update();
    }, [] {});
}

void AccountFieldRow::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(PanelShape::continuousRect(rect(), radius), PanelInk::white(0.05));
    const QColor border = PanelInk::mix(PanelInk::white(0.1), PanelInk::withOpacity(PanelInk::accent(), 0.85), m_focus);
    PanelShape::strokeInside(painter, rect(), radius, border, 1 + 0.5 * m_focus);
}

} // namespace tavrix
