#include "DAVev/Settings/SettingsToggle.h"

#include "DAVev/Panel/PanelInk.h"
#include "DAVev/Panel/PanelShape.h"
#include "DAVev/Panel/PanelText.h"
#include "DAVev/Panel/SymbolIcon.h"

#include <QPainter>

namespace tavrix {

namespace {

constexpr double inset = 14;
constexpr double symbolSize = 16;
constexpr double symbolWidth = 24;
constexpr QSizeF switchSize{38, 22};

QFont titleFont()
{
    return PanelText::font(13, QFont::Medium);
}

QFont subtitleFont()
{
    return PanelText::font(11, QFont::Normal);
}

} // namespace

SettingsToggle::SettingsToggle(Texts texts, double radius, bool on, std::function<void(bool)> onFlip, QWidget *parent)
    : QAbstractButton(parent), m_texts(std::move(texts)), m_radius(radius), m_on(on)
{
    setText(m_texts.title);
    setAccessibleName(m_texts.title);
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    connect(this, &QAbstractButton::clicked, this, [this, onFlip = std::move(onFlip)] { onFlip(!m_on); });
}

void SettingsToggle::setOn(bool on)
{
    if (on == m_on)
        return;
    m_on = on;
    update();
}

QRectF SettingsToggle::textColumn(double width) const
{
    const double left = inset + symbolWidth + 12;
    return {left, inset, std::max(40.0, width - left - inset - switchSize.width() - 12), 0};
}

int SettingsToggle::heightForWidth(int width) const
{
    const QRectF column = textColumn(width);
    const QRectF title = QFontMetricsF(titleFont()).boundingRect(QRectF(0, 0, column.width(), 1e6), Qt::TextWordWrap, m_texts.title);
    const QRectF subtitle = QFontMetricsF(subtitleFont()).boundingRect(QRectF(0, 0, column.width(), 1e6), Qt::TextWordWrap, m_texts.subtitle);
    const double content = std::max(title.height() + 2 + subtitle.height(), switchSize.height());
    return int(std::ceil(inset + content + inset));
}

QSize SettingsToggle::sizeHint() const
{
    return {400, heightForWidth(400)};
}

QRectF SettingsToggle::switchRect() const
{
    return {width() - inset - switchSize.width(), (height() - switchSize.height()) / 2, switchSize.width(), switchSize.height()};
}

void SettingsToggle::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(PanelShape::continuousRect(rect(), m_radius), PanelInk::white(0.04));

    const QRectF symbol(inset + (symbolWidth - symbolSize) / 2, (height() - symbolSize) / 2, symbolSize, symbolSize);
    painter.drawImage(symbol, SymbolIcon::render(m_texts.symbol, symbolSize, PanelInk::accent(), devicePixelRatioF()));

    QRectF column = textColumn(width());
    const QRectF title = QFontMetricsF(titleFont()).boundingRect(QRectF(0, 0, column.width(), 1e6), Qt::TextWordWrap, m_texts.title);
    const QRectF subtitle = QFontMetricsF(subtitleFont()).boundingRect(QRectF(0, 0, column.width(), 1e6), Qt::TextWordWrap, m_texts.subtitle);
    const double top = (height() - (title.height() + 2 + subtitle.height())) / 2;
    painter.setFont(titleFont());
    painter.setPen(PanelInk::primary());
    painter.drawText(QRectF(column.left(), top, column.width(), title.height()), Qt::TextWordWrap, m_texts.title);
    painter.setFont(subtitleFont());
    painter.setPen(PanelInk::secondary());
    painter.drawText(QRectF(column.left(), top + title.height() + 2, column.width(), subtitle.height()), Qt::TextWordWrap, m_texts.subtitle);

    const QRectF track = switchRect();
    painter.fillPath(PanelShape::capsule(track), m_on ? PanelInk::accent() : PanelInk::white(0.2));
    const double knob = track.height() - 4;
    const double knobLeft = m_on ? track.right() - 2 - knob : track.left() + 2;
    painter.setBrush(Qt::white);
    painter.setPen(Qt::NoPen);
    painter.drawEllipse(QRectF(knobLeft, track.top() + 2, knob, knob));
}

} // namespace tavrix
