#include "DAVev/System/SystemMonitorDetailPages.h"

#include "DAVev/Core/CNumber.h"
#include "DAVev/Core/L10n.h"
#include "DAVev/Core/SystemStatsFormat.h"
#include "DAVev/Panel/PanelInk.h"
#include "DAVev/Panel/PanelShape.h"
#include "DAVev/System/Sparkline.h"
#include "DAVev/System/SystemMonitor.h"
#include "DAVev/System/SystemMonitorPieces.h"

#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

namespace tavrix {

namespace {

using P = SystemMonitorPieces;
using Pages = SystemMonitorDetailPages;

constexpr double padding = 14;
const QString dash = QStringLiteral("—");

QString optionalText(const std::optional<int> &value)
{
    return value ? QString::number(*value) : dash;
}

QString optionalText(const std::optional<double> &value, int decimals, const QString &unit)
{
    return value ? CNumber::fixed(*value, decimals) + unit : dash;
}

void fill(QPainter &painter, const QRectF &rect, double radius, const QColor &colour)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(PanelShape::continuousRect(rect, radius), colour);
    painter.restore();
}

// The page's column: everything below the header, padded, top to bottom.
struct Column {
    QPainter &painter;
    double left, right, y, spacing;
    double width() const { return right - left; }
    QRectF row(double height) const { return {left, y, width(), height}; }
    void advance(double height) { y += height + spacing; }
};

QRectF topApps(Column &column, double bottom, const std::vector<AppUsage> &apps, Pages::Metric kind, const Pages::Context &context)
{
    column.spacing = 6;
    column.advance(P::detailCaption(column.painter, {column.left, column.y}, L(QStringLiteral("sysmon.topapps"))));
    if (apps.empty()) {
        const QFont emptyFont = P::font(10.5);
        const QString text = L(QStringLiteral("sysmon.topapps.empty"));
        P::text(column.painter, {column.left + (column.width() - P::textWidth(text, emptyFont)) / 2, column.y + 18 + P::ascent(emptyFont)},
                text, emptyFont, PanelInk::quaternary());
        return {};
    }
    const QRectF area(column.left, column.y, column.width(), std::max(0.0, bottom - column.y));
    QPainter &painter = column.painter;
    painter.save();
    painter.setClipRect(area, Qt::IntersectClip);
    const QFont nameFont = P::font(11.5);
    const QFont valueFont = P::font(11, true, true);
    double y = area.top() - context.listScroll;
    for (const AppUsage &app : apps) {
        const QRectF row(area.left(), y, area.width(), Pages::rowHeight);
        y += Pages::rowHeight + Pages::rowSpacing;
        if (row.bottom() < area.top() || row.top() > area.bottom())
            continue;
        const Pages::RowMetric metric = Pages::rowMetric(app, kind, apps);
        fill(painter, row, 7, PanelInk::surface());
        const double fraction = std::clamp(metric.fraction, 0.0, 1.0);
        if (fraction > 0)
            fill(painter, QRectF(row.left(), row.top(), row.width() * fraction, row.height()), 7, PanelInk::withOpacity(metric.tint, 0.18));
        const QIcon icon = context.appIcon ? context.appIcon(app.pid, app.bundleID) : QIcon();
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        icon.paint(&painter, QRect(int(row.left() + 9), int(row.top() + 5), 17, 17));
        const double valueWidth = P::textWidth(metric.value, valueFont);
        const double baseline = row.center().y() + (P::ascent(nameFont) - QFontMetricsF(nameFont).descent()) / 2;
        P::text(painter, {row.right() - 9 - valueWidth, baseline}, metric.value, valueFont, PanelInk::white(0.92));
        const double nameWidth = row.width() - 9 - 17 - 9 - 8 - valueWidth - 9;
        const QString name = QFontMetricsF(nameFont).elidedText(app.name, Qt::ElideRight, std::max(0.0, nameWidth));
        P::text(painter, {row.left() + 9 + 17 + 9, baseline}, name, nameFont, PanelInk::white(0.86));
    }
    painter.restore();
    return area;
}

QRectF cpuPage(Column &column, double bottom, const Pages::Context &context)
{
    const SystemMonitor &monitor = context.monitor;
    const SystemStats &stats = monitor.stats();
    QPainter &painter = column.painter;
    const QStringList glance = SystemMonitorPanelView::cardTexts(stats, 0);
    P::percentValue(painter, {column.left, column.y}, glance[1], glance[2]);
    const double height = P::lineHeight(P::font(20, true));
    const QFont splitFont = P::font(10.5);
    const QString split = L(QStringLiteral("sysmon.cpu.split"), std::llround(stats.cpuUser), std::llround(stats.cpuSystem));
    P::text(painter, {column.right - P::textWidth(split, splitFont), column.y + P::ascent(P::font(20, true))}, split, splitFont,
            PanelInk::tertiary());
    column.advance(height);
    Sparkline(monitor.cpuHistory(), 100, P::accent(), true).paint(painter, column.row(50));
    column.advance(50);
    column.advance(P::detailCaption(painter, {column.left, column.y}, L(QStringLiteral("sysmon.cpu.cores"))));
    const size_t count = stats.cores.size();
    const double barWidth = count ? (column.width() - 3.0 * double(count - 1)) / double(count) : 0;
    for (size_t i = 0; i < count; ++i) {
        const double load = stats.cores[i];
        const double barHeight = std::max(std::min(std::isnan(load) ? 0 : load, 100.0) / 100 * 38, 2.0);
        fill(painter, QRectF(column.left + double(i) * (barWidth + 3), column.y + 38 - barHeight, barWidth, barHeight), 2,
             Pages::coreColour(load));
    }
    column.advance(38);
    const Pages::Look temperature = Pages::temperature(stats.cpuTemperature);
    column.advance(P::statCard(painter, column.row(0), L(QStringLiteral("sysmon.cpu.temp")), temperature.text, temperature.colour));
    return topApps(column, bottom, monitor.topByCPU(), Pages::Metric::cpu, context);
}

QRectF memPage(Column &column, double bottom, const Pages::Context &context)
{
    const SystemMonitor &monitor = context.monitor;
    const SystemStats &stats = monitor.stats();
    QPainter &painter = column.painter;
    const QStringList glance = SystemMonitorPanelView::cardTexts(stats, 1);
    const double figures = Pages::memoryFigures(painter, column.row(0), glance[1], glance[2], 24, 13);
    const double pressureTop = column.y + P::ascent(P::font(24, true)) - P::ascent(P::font(10.5));
    P::pressureLine(painter, {column.right - P::pressureWidth(stats.memPressure), pressureTop}, stats.memPressure);
    column.advance(figures);

    const QRectF bar = column.row(12);
    const std::pair<std::uint64_t, QColor> segments[] = {
        {stats.memApp, P::accent()}, {stats.memWired, P::wired()}, {stats.memCompressed, P::warn()}, {stats.memCached, PanelInk::white(0.28)}};
    const std::uint64_t sum = stats.memApp + stats.memWired + stats.memCompressed + stats.memCached + stats.memFree;
    const double total = sum == 0 ? 1 : double(sum);
    painter.save();
    painter.setClipPath(PanelShape::continuousRect(bar, 4), Qt::IntersectClip);
    painter.fillRect(bar, PanelInk::white(0.08));
    double x = bar.left();
    for (const auto &[bytes, colour] : segments) {
        const double w = bar.width() * double(bytes) / total;
        painter.fillRect(QRectF(x, bar.top(), std::max(w, 0.0), bar.height()), colour);
        x += std::max(w, 0.0);
    }
    painter.restore();
    column.advance(12);

    const std::tuple<QColor, const char *, std::uint64_t> legend[] = {
        {P::accent(), "sysmon.mem.app", stats.memApp},
        {P::wired(), "sysmon.mem.wired", stats.memWired},
        {P::warn(), "sysmon.mem.compressed", stats.memCompressed},
        {PanelInk::white(0.28), "sysmon.mem.cached", stats.memCached},
    };
    const QFont labelFont = P::font(11.5);
    const QFont bytesFont = P::font(11.5, false, true);
    const double rowHeight = P::lineHeight(labelFont);
    const auto line = [&](const QString &label, std::uint64_t bytes, double top, double labelX, const QColor &labelColour,
                          const QColor &valueColour) {
        const double baseline = top + P::ascent(labelFont);
        P::text(painter, {labelX, baseline}, label, labelFont, labelColour);
        const QString value = SystemStatsFormat::bytesTotal(bytes);
        P::text(painter, {column.right - P::textWidth(value, bytesFont), baseline}, value, bytesFont, valueColour);
    };
    double y = column.y;
    for (const auto &[colour, key, bytes] : legend) {
        fill(painter, QRectF(column.left, y + rowHeight / 2 - 3.5, 7, 7), 2, colour);
        line(L(QString::fromLatin1(key)), bytes, y, column.left + 7 + 8, PanelInk::white(0.7), PanelInk::white(0.9));
        y += rowHeight + 8;
    }
    column.advance(y - 8 - column.y + 6);
    line(L(QStringLiteral("sysmon.mem.swap")), stats.swapUsed, column.y, column.left, PanelInk::tertiary(), PanelInk::white(0.7));
    column.advance(rowHeight);
    return topApps(column, bottom, monitor.topByMem(), Pages::Metric::mem, context);
}

void netPage(Column &column, const SystemMonitor &monitor)
{
    const SystemStats &stats = monitor.stats();
    QPainter &painter = column.painter;
    const double down = P::textWidth(SystemStatsFormat::rate(stats.netDown).first, P::font(15, true))
                        + P::textWidth(SystemStatsFormat::rate(stats.netDown).second, P::font(10.5)) + 11 + 10;
    P::rateLine(painter, {column.left, column.y}, QStringLiteral("arrow.down"), SystemStatsFormat::rate(stats.netDown), P::accent(),
                PanelInk::primary());
    P::rateLine(painter, {column.left + down + 18, column.y}, QStringLiteral("arrow.up"), SystemStatsFormat::rate(stats.netUp), P::good(),
                PanelInk::primary());
    column.advance(P::rateLineHeight);
    double scale = 1;
    for (const auto *history : {&monitor.netDownHistory(), &monitor.netUpHistory()})
        for (const double value : *history)
            scale = std::max(scale, value);
    Sparkline(monitor.netDownHistory(), scale, P::accent(), true).paint(painter, column.row(60));
    Sparkline(monitor.netUpHistory(), scale, P::good(), false).paint(painter, column.row(60));
    column.advance(60);
    column.advance(P::detailCaption(painter, {column.left, column.y}, L(QStringLiteral("sysmon.net.total"))));
    const QFont pillFont = P::font(13, true, true);
    double x = column.left;
    for (const auto &[symbol, bytes, colour] : {std::tuple{QStringLiteral("arrow.down"), stats.netDownTotal, P::accent()},
                                                std::tuple{QStringLiteral("arrow.up"), stats.netUpTotal, P::good()}}) {
        const double baseline = column.y + P::ascent(pillFont);
        P::symbol(painter, symbol, {x + 5.5, baseline - 4.5}, 11, colour);
        x += 11 + 6;
        x += P::text(painter, {x, baseline}, SystemStatsFormat::bytesTotal(bytes), pillFont, PanelInk::white(0.9)) + 18;
    }
}

void batteryPage(Column &column, const BatteryInfo &battery)
{
    QPainter &painter = column.painter;
    const QFont numberFont = P::font(20, true);
    const double width = P::percentValue(painter, {column.left, column.y}, QString::asprintf("%d", battery.percent), QStringLiteral("%"));
    if (battery.isCharging)
        P::symbol(painter, QStringLiteral("bolt.fill"), {column.left + width + 4 + 6, column.y + P::ascent(numberFont) - 6}, 12, P::good());
    const double height = P::lineHeight(numberFont);
    if (battery.maxCap) {
        const QFont capFont = P::font(10.5);
        const QString text = Pages::capacityText(battery.percent, *battery.maxCap);
        P::text(painter, {column.right - P::textWidth(text, capFont), column.y + P::ascent(numberFont)}, text, capFont, PanelInk::tertiary());
    }
    column.advance(height);
    column.advance(P::bar(painter, column.row(3), battery.percent / 100.0, battery.isCharging ? P::good() : P::accent()));
    const Pages::Look power = Pages::power(battery.watts);
    const std::tuple<const char *, QString, QColor> cards[] = {
        {"sysmon.bat.health", battery.health ? QString::asprintf("%d%%", *battery.health) : dash, P::good()},
        {"sysmon.bat.cycles", optionalText(battery.cycles), PanelInk::primary()},
        {"sysmon.bat.temp", optionalText(battery.temperature, 1, QStringLiteral(" °C")), PanelInk::primary()},
        {"sysmon.bat.voltage", optionalText(battery.voltage, 2, QStringLiteral(" V")), PanelInk::primary()},
        {"sysmon.bat.power", power.text, power.colour},
        {"sysmon.bat.remaining", battery.minutesRemaining ? SystemStatsFormat::duration(*battery.minutesRemaining) : dash, PanelInk::primary()},
    };
    const double cellWidth = (column.width() - 8) / 2;
    double rowHeight = 0;
    for (size_t i = 0; i < std::size(cards); ++i) {
        const auto &[key, value, colour] = cards[i];
        const QRectF cell(column.left + double(i % 2) * (cellWidth + 8), column.y, cellWidth, 0);
        rowHeight = P::statCard(painter, cell, L(QString::fromLatin1(key)), value, colour);
        if (i % 2 == 1)
            column.y += rowHeight + 8;
    }
}

} // namespace

QRectF SystemMonitorDetailPages::paint(QPainter &painter, QSizeF page, Metric metric, const Context &context)
{
    const SystemStats &stats = context.monitor.stats();
    const auto &battery = stats.battery;
    QString title, trailing;
    switch (metric) {
    case Metric::cpu:
        title = QStringLiteral("CPU");
        trailing = Lp(QStringLiteral("sysmon.cores"), stats.cpuCores);
        break;
    case Metric::mem: title = L(QStringLiteral("sysmon.mem")); break;
    case Metric::net:
        title = L(QStringLiteral("sysmon.net"));
        trailing = stats.netInterface.value_or(QString());
        break;
    case Metric::battery:
        title = L(QStringLiteral("sysmon.battery"));
        trailing = battery ? batteryState(*battery) : QString();
        break;
    }
    const double top = P::detailHeader(painter, page.width(), title, trailing);
    Column column{painter, padding, page.width() - padding, top, metric == Metric::mem ? 11.0 : 12.0};
    const double bottom = page.height() - 12;
    switch (metric) {
    case Metric::cpu: return cpuPage(column, bottom, context);
    case Metric::mem: return memPage(column, bottom, context);
    case Metric::net: netPage(column, context.monitor); break;
    case Metric::battery:
        if (battery)
            batteryPage(column, *battery);
        break;
    }
    return {};
}

double SystemMonitorDetailPages::maxListScroll(const QRectF &listArea, Metric metric, const SystemMonitor &monitor)
{
    const size_t rows = metric == Metric::cpu ? monitor.topByCPU().size() : metric == Metric::mem ? monitor.topByMem().size() : 0;
    const double content = rows == 0 ? 0 : double(rows) * (rowHeight + rowSpacing) - rowSpacing;
    return std::max(0.0, content - listArea.height());
}

double SystemMonitorDetailPages::memoryFigures(QPainter &painter, const QRectF &row, const QString &used, const QString &total, double large,
                                               double small)
{
    // Shrinks to 80 % when short of room.
    const double natural = P::textWidth(used, P::font(large, true)) + P::textWidth(total, P::font(small));
    const double shrink = natural > row.width() ? std::max(0.8, row.width() / natural) : 1.0;
    const QFont usedFont = P::font(large * shrink, true);
    const double baseline = row.top() + P::ascent(P::font(large, true));
    const double width = P::text(painter, {row.left(), baseline}, used, usedFont, PanelInk::primary());
    P::text(painter, {row.left() + width, baseline}, total, P::font(small * shrink), PanelInk::tertiary());
    return P::lineHeight(P::font(large, true));
}

SystemMonitorDetailPages::Look SystemMonitorDetailPages::temperature(std::optional<double> celsius)
{
    if (!celsius)
        return {dash, PanelInk::tertiary()};
    const QColor colour = *celsius >= 90 ? P::bad() : *celsius >= 75 ? P::warn() : P::good();
    return {CNumber::fixed(*celsius, 1) + QStringLiteral(" °C"), colour};
}

SystemMonitorDetailPages::Look SystemMonitorDetailPages::power(std::optional<double> watts)
{
    if (!watts || std::abs(*watts) < 0.3)
        return {QStringLiteral("0 W"), PanelInk::primary()};
    return {(*watts >= 0 ? QStringLiteral("+") : QString()) + CNumber::fixed(*watts, 1) + QStringLiteral(" W"), *watts > 0 ? P::good() : PanelInk::primary()};
}

QString SystemMonitorDetailPages::capacityText(int percent, int maxCap)
{
    const auto charge = (long long)(double(percent) * double(maxCap) / 100.0);
    return QString::asprintf("%lld / %lld mAh", charge, (long long)maxCap);
}

QString SystemMonitorDetailPages::batteryState(const BatteryInfo &battery)
{
    if (battery.isCharging)
        return L(QStringLiteral("sysmon.bat.charging"));
    return L(battery.external ? QStringLiteral("sysmon.bat.ac") : QStringLiteral("sysmon.bat.battery"));
}

QColor SystemMonitorDetailPages::coreColour(double load)
{
    return load > 12 ? P::accent() : PanelInk::withOpacity(P::accent(), 0.5);
}

SystemMonitorDetailPages::RowMetric SystemMonitorDetailPages::rowMetric(const AppUsage &app, Metric kind, const std::vector<AppUsage> &top)
{
    switch (kind) {
    case Metric::cpu: {
        const double divisor = top.empty() ? 1 : std::max(top.front().cpu, 0.1);
        return {CNumber::fixed(app.cpu, 1) + QLatin1Char('%'), app.cpu / divisor, P::accent()};
    }
    case Metric::mem: {
        const double divisor = top.empty() ? 1 : std::max(double(top.front().mem), 1.0);
        return {SystemStatsFormat::bytesTotal(app.mem), double(app.mem) / divisor, P::accent()};
    }
    case Metric::net:
    case Metric::battery: break;
    }
    return {QString(), 0, P::accent()};
}

} // namespace tavrix
