#include "DAVev/Settings/AccountErrorRow.h"

#include "DAVev/Panel/PanelInk.h"
#include "DAVev/Panel/PanelText.h"
#include "DAVev/Panel/SymbolIcon.h"

#include <QPainter>
#include <QtMath>

#include <algorithm>
#include <climits>

namespace tavrix {

namespace {

constexpr double errorSymbolSize = 11;
constexpr int spacing = 5;
constexpr double fadeDuration = 0.15;
constexpr int textFlags = Qt::AlignLeft | Qt::AlignVCenter | Qt::TextWordWrap;

} // namespace

AccountErrorRow::AccountErrorRow(bool reduceMotion, platform::Scheduler &scheduler, QWidget *parent)
    : QWidget(parent), m_reduceMotion(reduceMotion), m_fade(scheduler),
      m_symbol(SymbolIcon::render(QStringLiteral("exclamationmark.circle.fill"), errorSymbolSize, PanelInk::danger(), devicePixelRatioF()))
{
    setObjectName(QStringLiteral("account.error"));
    setFont(PanelText::font(12, QFont::Normal));
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    hide();
}

void AccountErrorRow::setMessage(const std::optional<QString> &message)
{
    if (message && *message != m_text) {
        m_text = *message;
        setAccessibleName(m_text);
        updateGeometry();
        update();
    }
    const bool shown = message.has_value();
    if (shown == m_shown)
        return;
    m_shown = shown;
    const double from = m_opacity;
    const double to = shown ? 1 : 0;
    const bool onScreen = parentWidget() && parentWidget()->isVisible();
    if (m_reduceMotion || !onScreen) {
        m_fade.finish();
        m_opacity = to;
        setVisible(shown);
        return;
    }
    setVisible(true);
    m_fade.start(PanelTween::Curve::easeOut(fadeDuration), [this, from, to](double progress) {
        m_opacity = from + (to - from) * progress;
        update();
    }, [this] { setVisible(m_shown); });
}

void AccountErrorRow::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    // Nothing ticks for a page that is not on screen.
    if (m_fade.isAnimating())
        m_fade.finish();
}

int AccountErrorRow::textLeft() const
{
    return qCeil(errorSymbolSize) + spacing;
}

QRect AccountErrorRow::textBounds(int width) const
{
    return fontMetrics().boundingRect(QRect(0, 0, std::max(1, width - textLeft()), INT_MAX), textFlags, m_text);
}

QSize AccountErrorRow::sizeHint() const
{
    const QRect line = fontMetrics().boundingRect(QRect(0, 0, INT_MAX / 2, INT_MAX / 2), textFlags & ~Qt::TextWordWrap, m_text);
    return {textLeft() + line.width(), std::max(qCeil(errorSymbolSize), line.height())};
}

QSize AccountErrorRow::minimumSizeHint() const
{
    const int width = textLeft() + fontMetrics().averageCharWidth() * 8;
    return {width, heightForWidth(width)};
}

int AccountErrorRow::heightForWidth(int width) const
{
    return std::max(qCeil(errorSymbolSize), textBounds(width).height());
}

void AccountErrorRow::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setOpacity(m_opacity);
    const QSizeF symbol = m_symbol.deviceIndependentSize();
    painter.drawImage(QPointF(0, (height() - symbol.height()) / 2), m_symbol);
    painter.setPen(PanelInk::danger());
    painter.drawText(rect().adjusted(textLeft(), 0, 0, 0), textFlags, m_text);
}

} // namespace tavrix
