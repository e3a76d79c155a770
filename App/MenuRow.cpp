#include "App/MenuRow.h"

#include "DAVev/Core/L10n.h"
#include "DAVev/Panel/PanelPop.h"
#include "DAVev/Panel/PanelText.h"
#include "DAVev/Panel/SymbolIcon.h"
#include "Platform/Runtime/Scheduler.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace tavrix {

namespace {

constexpr double fontSize = 13;
constexpr double checkSize = 11;
constexpr int iconFrame = 18;
constexpr int spacing = 10;
constexpr int minimumGap = 8;
constexpr int horizontalPadding = 8;
constexpr int verticalPadding = 6;
constexpr double cornerRadius = 6;
constexpr double hoverOpacity = 0.12;
constexpr double badgeDiameter = 7;
// Scaling to nothing would leave no transform to undo.
constexpr double vanishingScale = 0.00001;

} // namespace

MenuRow::MenuRow(Model model, platform::Scheduler &scheduler, std::function<bool()> reduceMotion, QWidget *parent)
    : QAbstractButton(parent)
    , m_model(std::move(model))
    , m_scheduler(scheduler)
    , m_reduceMotion(std::move(reduceMotion))
    , m_badgeProgress(m_model.badge ? 1 : 0)
{
    setFont(PanelText::font(fontSize, QFont::Normal));
    setCursor(Qt::ArrowCursor);
    setAttribute(Qt::WA_Hover);
    updateAccessibleName();
}

MenuRow::~MenuRow()
{
    m_badgeTicker.cancel();
}

QColor MenuRow::systemRed()
{
    return QColor(255, 59, 48);
}

void MenuRow::setTitle(const QString &title)
{
    m_model.title = title;
    updateAccessibleName();
    updateGeometry();
    update();
}

void MenuRow::setChecked(bool checked)
{
    m_model.checked = checked;
    update();
}

void MenuRow::setBadge(bool badge)
{
    if (badge == m_model.badge)
        return;
    m_model.badge = badge;
    updateAccessibleName();
    m_badgeTicker.cancel();
    if (m_reduceMotion()) {
        m_badgeProgress = badge ? 1 : 0;
        update();
        return;
    }
    m_badgeFrom = m_badgeProgress;
    m_badgeStartedAt = m_scheduler.now();
    m_badgeTicker = m_scheduler.every(PanelPop::frameInterval, [this] { tickBadge(); });
}

void MenuRow::tickBadge()
{
    const double elapsed = m_scheduler.now() - m_badgeStartedAt;
    const double target = m_model.badge ? 1 : 0;
    m_badgeProgress = m_badgeFrom + (target - m_badgeFrom) * PanelPop::easeOutProgress(elapsed, badgeDuration);
    if (elapsed >= badgeDuration - PanelPop::timeTolerance)
        m_badgeTicker.cancel();
    update();
}

void MenuRow::updateAccessibleName()
{
    setAccessibleName(m_model.badge ? m_model.title + QStringLiteral(", ") + L(QStringLiteral("menu.updateAvailable"))
                                    : m_model.title);
}

QSize MenuRow::sizeHint() const
{
    const QFontMetrics metrics(font());
    const int content = std::max(metrics.height(), iconFrame);
    const int width = iconFrame + spacing + metrics.horizontalAdvance(m_model.title) + spacing + minimumGap
                      + iconFrame;
    return {width + 2 * horizontalPadding, content + 2 * verticalPadding};
}

QSize MenuRow::minimumSizeHint() const
{
    const int title = int(std::ceil(QFontMetricsF(font()).horizontalAdvance(m_model.title)));
    return {2 * horizontalPadding + iconFrame + spacing + title + minimumGap + iconFrame, sizeHint().height()};
}

QColor MenuRow::foreground() const
{
    return m_model.destructive ? systemRed() : palette().color(QPalette::WindowText);
}

void MenuRow::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor primary = palette().color(QPalette::WindowText);
    if (m_hovering) {
        QColor fill = primary;
        fill.setAlphaF(hoverOpacity);
        QPainterPath background;
        background.addRoundedRect(QRectF(rect()), cornerRadius, cornerRadius);
        painter.fillPath(background, fill);
    }

    const QRect content = rect().adjusted(horizontalPadding, verticalPadding, -horizontalPadding, -verticalPadding);
    const QColor colour = foreground();
    const double ratio = devicePixelRatioF();
    const QImage icon = SymbolIcon::render(m_model.icon, fontSize, colour, ratio);
    const QRect iconFrameRect(content.left(), content.top(), iconFrame, content.height());
    painter.drawImage(QRectF(iconFrameRect.center().x() - fontSize / 2 + 0.5, iconFrameRect.center().y() - fontSize / 2 + 0.5,
                             fontSize, fontSize),
                      icon);

    const int trailingWidth = iconFrame;
    const QRect titleRect(iconFrameRect.right() + 1 + spacing, content.top(),
                          content.width() - iconFrame - spacing - minimumGap - trailingWidth, content.height());
    painter.setPen(colour);
    painter.setFont(font());
    painter.drawText(titleRect, Qt::AlignLeft | Qt::AlignVCenter,
                     painter.fontMetrics().elidedText(m_model.title, Qt::ElideRight, titleRect.width()));

    const QRectF trailing(content.right() + 1 - trailingWidth, content.top(), trailingWidth, content.height());
    if (m_model.checked.value_or(false)) {
        const QImage check = SymbolIcon::render(QStringLiteral("checkmark"), checkSize, colour, ratio);
        painter.drawImage(QRectF(trailing.right() - checkSize, trailing.center().y() - checkSize / 2, checkSize, checkSize),
                          check);
    } else if (m_badgeProgress > 0) {
        const double scale = std::max(m_badgeProgress, vanishingScale);
        const QPointF centre(trailing.right() - badgeDiameter / 2, trailing.center().y());
        painter.setOpacity(std::min(1.0, m_badgeProgress));
        painter.setPen(Qt::NoPen);
        painter.setBrush(systemRed());
        painter.drawEllipse(centre, badgeDiameter / 2 * scale, badgeDiameter / 2 * scale);
    }
}

void MenuRow::enterEvent(QEnterEvent *event)
{
    m_hovering = true;
    update();
    QAbstractButton::enterEvent(event);
}

void MenuRow::leaveEvent(QEvent *event)
{
    m_hovering = false;
    update();
    QAbstractButton::leaveEvent(event);
}

} // namespace tavrix
