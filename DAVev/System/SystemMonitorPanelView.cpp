#include "DAVev/System/SystemMonitorPanelView.h"

#include "DAVev/Binding/LauncherModifier.h"
#include "DAVev/Core/CNumber.h"
#include "DAVev/Core/L10n.h"
#include "DAVev/Core/SystemStatsFormat.h"
#include "DAVev/Panel/PanelGlass.h"
#include "DAVev/Panel/PanelInk.h"
#include "DAVev/Panel/PanelPresentation.h"
#include "DAVev/Panel/PanelShape.h"
#include "DAVev/Panel/PanelTheme.h"
#include "DAVev/Panel/ThemeStore.h"
#include "DAVev/System/SystemMonitor.h"
#include "DAVev/System/SystemMonitorDetailPages.h"
#include "DAVev/System/SystemMonitorPieces.h"
#include "Platform/Runtime/Scheduler.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPointer>

#include <cmath>

namespace tavrix {

namespace {

using P = SystemMonitorPieces;

constexpr double pageWidth = 320;
constexpr double pagePadding = 14;
constexpr double cardPadding = 11;
constexpr double spacing = 8;
constexpr double labelHeight = 15;

double headerHeight()
{
    return 13 + P::lineHeight(P::font(13.5, true)) + 13;
}

double cardHeight()
{
    const double content = labelHeight + spacing + P::lineHeight(P::font(20, true)) + spacing + 3 + spacing + P::lineHeight(P::font(10.5));
    return std::max(92.0, content + 2 * cardPadding);
}

} // namespace

SystemMonitorPanelView::SystemMonitorPanelView(SystemMonitor &monitor, ThemeStore &themeStore, PanelPresentation &presentation,
                                               platform::Scheduler &scheduler, OnResize onResize, AppIcon appIcon, QWidget *parent)
    : QWidget(parent)
    , m_monitor(monitor)
    , m_themeStore(themeStore)
    , m_presentation(presentation)
    , m_scheduler(scheduler)
    , m_onResize(std::move(onResize))
    , m_appIcon(std::move(appIcon))
{
    setAttribute(Qt::WA_TranslucentBackground);
    setMouseTracking(true);
    setFixedSize(pageSize(std::nullopt));
    connect(&monitor, &SystemMonitor::changed, this, qOverload<>(&QWidget::update));
    connect(&themeStore, &ThemeStore::themeChanged, this, qOverload<>(&QWidget::update));
    connect(&presentation, &PanelPresentation::visibleChanged, this, &SystemMonitorPanelView::presentationChanged);
}

QSize SystemMonitorPanelView::pageSize(std::optional<Metric> metric)
{
    if (!metric)
        return {320, 300};
    return {320, metric == Metric::cpu || metric == Metric::mem ? 496 : 408};
}

void SystemMonitorPanelView::select(std::optional<Metric> metric)
{
    if (metric == m_selected)
        return;
    m_selected = metric;
    m_listScroll = 0;
    const QSize size = pageSize(metric);
    setFixedSize(size);
    unsetCursor();
    update();
    if (m_onResize)
        m_onResize(QSizeF(size));
}

// A panel hidden on a detail page for 0.3 s comes back on the glance page.
void SystemMonitorPanelView::presentationChanged(bool visible)
{
    if (visible || !m_selected)
        return;
    m_scheduler.after(0.3, [self = QPointer(this)] {
        if (self && !self->m_presentation.visible())
            self->select(std::nullopt);
    });
}

QRectF SystemMonitorPanelView::cardRect(int index) const
{
    const double cardWidth = (pageWidth - 2 * pagePadding - spacing) / 2;
    const double x = pagePadding + (index % 2) * (cardWidth + spacing);
    const double y = headerHeight() + (index / 2) * (cardHeight() + spacing);
    return {x, y, cardWidth, cardHeight()};
}

std::optional<SystemMonitorPanelView::Metric> SystemMonitorPanelView::cardMetric(int index) const
{
    switch (index) {
    case 0: return Metric::cpu;
    case 1: return Metric::mem;
    case 2: return Metric::net;
    default: return m_monitor.stats().battery ? std::optional(Metric::battery) : std::nullopt;
    }
}

QString SystemMonitorPanelView::batterySub(const BatteryInfo &battery)
{
    if (!battery.health)
        return battery.isCharging ? L(QStringLiteral("sysmon.battery.charging")) : QString();
    if (!battery.cycles)
        return L(QStringLiteral("sysmon.health"), *battery.health);
    return Lp(QStringLiteral("sysmon.battery.sub"), *battery.cycles, *battery.health, *battery.cycles);
}

void SystemMonitorPanelView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::TextAntialiasing);
    PanelGlass::paint(painter, rect(), panel_theme::tint(m_themeStore.theme()), cornerRadius, PanelGlass::seesThrough(*this));
    painter.setClipPath(PanelShape::continuousRect(rect(), cornerRadius));
    if (m_selected)
        m_listArea = SystemMonitorDetailPages::paint(painter, size(), *m_selected, {m_monitor, m_appIcon, m_listScroll});
    else
        paintGlance(painter);
}

void SystemMonitorPanelView::paintGlance(QPainter &painter)
{
    const QFont titleFont = P::font(13.5, true);
    const double baseline = 13 + P::ascent(titleFont);
    P::text(painter, {pagePadding, baseline}, L(QStringLiteral("sysmon.title")), titleFont, Qt::white);
    const QFont hintFont = P::font(10.5);
    const QString hint = LauncherModifier::chordHint(std::nullopt, QStringLiteral("I"));
    P::text(painter, {pageWidth - pagePadding - P::textWidth(hint, hintFont), baseline}, hint, hintFont, PanelInk::white(0.3));
    for (int index = 0; index < 4; ++index)
        paintCard(painter, index);
    paintFooter(painter);
}

QStringList SystemMonitorPanelView::cardTexts(const SystemStats &stats, int index)
{
    switch (index) {
    case 0:
        return {L(QStringLiteral("sysmon.cpu")), QString::asprintf("%lld", std::llround(stats.cpuPercent)), QStringLiteral("%"),
                Lp(QStringLiteral("sysmon.cores"), stats.cpuCores)};
    case 1:
        return {L(QStringLiteral("sysmon.mem")), SystemStatsFormat::gb(stats.memUsed, 1),
                QStringLiteral(" / ") + SystemStatsFormat::gb(stats.memTotal, 0) + QStringLiteral(" GB")};
    case 2: {
        const auto [down, downUnit] = SystemStatsFormat::rate(stats.netDown);
        const auto [up, upUnit] = SystemStatsFormat::rate(stats.netUp);
        return {L(QStringLiteral("sysmon.net")), down, downUnit, up, upUnit};
    }
    default:
        if (const auto &battery = stats.battery)
            return {L(QStringLiteral("sysmon.battery")), QString::asprintf("%lld", (long long)battery->percent), QStringLiteral("%"),
                    batterySub(*battery)};
        return {L(QStringLiteral("sysmon.load")), CNumber::fixed(stats.load1, 2), L(QStringLiteral("sysmon.load.window"))};
    }
}

void SystemMonitorPanelView::paintCard(QPainter &painter, int index)
{
    const SystemStats &stats = m_monitor.stats();
    const QStringList texts = cardTexts(stats, index);
    const QRectF card = cardRect(index);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(PanelShape::continuousRect(card, 12), PanelInk::surface());
    painter.restore();
    const QRectF inner = card.adjusted(cardPadding, cardPadding, -cardPadding, -cardPadding);
    QRectF row = inner;
    const auto advance = [&](double height) { row.setTop(row.top() + height + spacing); };
    const char *symbols[] = {"cpu", "memorychip", "network", stats.battery ? "battery.100" : "gauge.with.dots.needle.bottom.50percent"};
    advance(P::cellLabel(painter, row, QString::fromLatin1(symbols[index]), texts[0]));
    const QFont large = P::font(20, true);
    switch (index) {
    case 0:
        P::percentValue(painter, row.topLeft(), texts[1], texts[2]);
        advance(P::lineHeight(large));
        advance(P::bar(painter, row, stats.cpuPercent / 100, P::accent()));
        P::sub(painter, row, texts[3]);
        break;
    case 1:
        advance(SystemMonitorDetailPages::memoryFigures(painter, row, texts[1], texts[2], 20, 12));
        advance(P::bar(painter, row, stats.memFraction(), P::accent()));
        P::pressureLine(painter, row.topLeft(), stats.memPressure);
        break;
    case 2:
        advance(P::rateLine(painter, row.topLeft(), QStringLiteral("arrow.down"), {texts[1], texts[2]}, P::accent(), PanelInk::primary()));
        P::rateLine(painter, row.topLeft(), QStringLiteral("arrow.up"), {texts[3], texts[4]}, PanelInk::tertiary(), PanelInk::secondary());
        break;
    default:
        if (const auto &battery = stats.battery) {
            const double width = P::percentValue(painter, row.topLeft(), texts[1], texts[2]);
            if (battery->isCharging)
                P::symbol(painter, QStringLiteral("bolt.fill"), {row.left() + width + 4 + 5.5, row.top() + P::ascent(large) - 5}, 11, P::good());
            advance(P::lineHeight(large));
            advance(P::bar(painter, row, battery->percent / 100.0, P::good()));
            P::sub(painter, row, texts[3]);
        } else {
            P::text(painter, {row.left(), row.top() + P::ascent(large)}, texts[1], large, PanelInk::primary());
            const double subHeight = P::lineHeight(P::font(10.5));
            P::sub(painter, QRectF(row.left(), inner.bottom() - subHeight, row.width(), subHeight), texts[2]);
        }
    }
}

void SystemMonitorPanelView::paintFooter(QPainter &painter)
{
    const QFont footerFont = P::font(10);
    const double baseline = height() - 12 - P::lineHeight(footerFont) + P::ascent(footerFont);
    P::text(painter, {16, baseline}, L(QStringLiteral("sysmon.uptime"), SystemStatsFormat::uptime(m_monitor.stats().uptime)), footerFont,
            PanelInk::tertiary());
    const QString refresh = L(QStringLiteral("sysmon.refresh"));
    const double textX = pageWidth - 16 - P::textWidth(refresh, footerFont);
    P::text(painter, {textX, baseline}, refresh, footerFont, PanelInk::tertiary());
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(P::accent());
    painter.drawEllipse(QRectF(textX - 4 - 5, baseline - P::ascent(footerFont) / 2 - 2.5, 5, 5));
    painter.restore();
}

bool SystemMonitorPanelView::isClickable(QPointF position) const
{
    if (m_selected)
        return P::backButton().contains(position);
    for (int index = 0; index < 4; ++index)
        if (cardRect(index).contains(position))
            return cardMetric(index).has_value();
    return false;
}

void SystemMonitorPanelView::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton || !isClickable(event->position()))
        return QWidget::mousePressEvent(event);
    if (m_selected) {
        select(std::nullopt);
        return;
    }
    for (int index = 0; index < 4; ++index)
        if (cardRect(index).contains(event->position()))
            select(cardMetric(index));
}

void SystemMonitorPanelView::mouseMoveEvent(QMouseEvent *event)
{
    if (isClickable(event->position()))
        setCursor(Qt::PointingHandCursor);
    else
        unsetCursor();
    QWidget::mouseMoveEvent(event);
}

void SystemMonitorPanelView::leaveEvent(QEvent *event)
{
    unsetCursor();
    QWidget::leaveEvent(event);
}

void SystemMonitorPanelView::wheelEvent(QWheelEvent *event)
{
    if (m_selected != Metric::cpu && m_selected != Metric::mem)
        return QWidget::wheelEvent(event);
    m_listScroll = std::clamp(m_listScroll - event->angleDelta().y() / 4.0, 0.0, SystemMonitorDetailPages::maxListScroll(m_listArea, *m_selected, m_monitor));
    update();
}

} // namespace tavrix
