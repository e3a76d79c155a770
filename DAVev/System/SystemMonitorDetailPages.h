#pragma once

#include "DAVev/System/SystemMonitorPanelView.h"

#include <QColor>
#include <QRectF>

class QPainter;

namespace tavrix {

// The four detail pages of the monitor panel (processor, memory, network, battery) and the
// list of top applications the first two end with.
class SystemMonitorDetailPages {
public:
    using Metric = SystemMonitorPanelView::Metric;

    struct Context {
        const SystemMonitor &monitor;
        const SystemMonitorPanelView::AppIcon &appIcon;
        double listScroll = 0;
    };

    // Draws the page; answers the area of its application list (empty when it has none).
    static QRectF paint(QPainter &painter, QSizeF page, Metric metric, const Context &context);
    // How far the application list can scroll within `listArea`.
    static double maxListScroll(const QRectF &listArea, Metric metric, const SystemMonitor &monitor);

    // Used memory over the total, at the two text sizes given, on one line.
    static double memoryFigures(QPainter &painter, const QRectF &row, const QString &used, const QString &total, double large, double small);

    struct Look {
        QString text;
        QColor colour;
        bool operator==(const Look &) const = default;
    };
    static Look temperature(std::optional<double> celsius);
    static Look power(std::optional<double> watts);
    // The present charge over the maximum capacity, in mAh.
    static QString capacityText(int percent, int maxCap);
    static QString batteryState(const BatteryInfo &battery);
    // A core's bar: dim up to 12 %, full above.
    static QColor coreColour(double load);

    struct RowMetric {
        QString value;
        double fraction = 0;
        QColor tint;
    };
    // `top` is the list the row belongs to, largest first: its leader's bar is full.
    static RowMetric rowMetric(const AppUsage &app, Metric kind, const std::vector<AppUsage> &top);

    static constexpr double rowHeight = 27;
    static constexpr double rowSpacing = 3;
};

} // namespace tavrix
