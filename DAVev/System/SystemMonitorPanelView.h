#pragma once

#include "DAVev/System/ProcessSampler.h"
#include "DAVev/System/SystemStats.h"

#include <QIcon>
#include <QWidget>

#include <functional>
#include <optional>

namespace tavrix::platform {
class Scheduler;
}

namespace tavrix {

class PanelPresentation;
class SystemMonitor;
class ThemeStore;

// The monitor panel's content on its own glass: the glance page (four cards and a footer)
// or the detail page of one metric, opened by its card. Every figure is drawn from the
// monitor; the view starts and stops nothing. Main thread only.
class SystemMonitorPanelView : public QWidget {
    Q_OBJECT
public:
    enum class Metric { cpu, mem, net, battery };
    // The icon of an application row, by its process id and desktop id.
    using AppIcon = std::function<QIcon(qint64 pid, const std::optional<QString> &bundleID)>;

    // Called with the new page's size whenever the page changes.
    using OnResize = std::function<void(QSizeF)>;

    static constexpr double cornerRadius = 16;

    SystemMonitorPanelView(SystemMonitor &monitor, ThemeStore &themeStore, PanelPresentation &presentation,
                           platform::Scheduler &scheduler, OnResize onResize, AppIcon appIcon, QWidget *parent = nullptr);

    std::optional<Metric> selected() const { return m_selected; }
    void select(std::optional<Metric> metric);
    static QSize pageSize(std::optional<Metric> metric);

    // Where the glance page's cards lie (0 processor, 1 memory, 2 network, 3 battery or load).
    QRectF cardRect(int index) const;
    // The metric a card opens; nothing for the load card.
    std::optional<Metric> cardMetric(int index) const;

    static QString batterySub(const BatteryInfo &battery);
    // What a glance card writes, in order: its title, then its figures and units, then its
    // last line (the memory card's last line is the pressure line, drawn apart).
    static QStringList cardTexts(const SystemStats &stats, int index);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;

private:
    void paintGlance(QPainter &painter);
    void paintCard(QPainter &painter, int index);
    void paintFooter(QPainter &painter);
    bool isClickable(QPointF position) const;
    void presentationChanged(bool visible);

    SystemMonitor &m_monitor;
    ThemeStore &m_themeStore;
    PanelPresentation &m_presentation;
    platform::Scheduler &m_scheduler;
    OnResize m_onResize;
    AppIcon m_appIcon;
    std::optional<Metric> m_selected;
    double m_listScroll = 0;
    QRectF m_listArea; // of the last drawn page
};

} // namespace tavrix
