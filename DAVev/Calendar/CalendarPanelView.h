#pragma once

#include "DAVev/Calendar/DateNavigatorPopover.h"

#include <QPointer>
#include <QWidget>

#include <array>
#include <functional>

class QAbstractButton;

namespace tavrix {

namespace platform {
class PositionSource;
class Scheduler;
} // namespace platform

class CalendarInfoColumn;
class CalendarPanelModel;
class CalendarSettings;
class CrossfadeOverlay;
class DayCell;
class LocalizationManager;
class PaintedButton;
class PanelLabel;
class WeatherSettings;
struct Spring;

// The calendar panel's content: the month page (title with its date navigator, navigation,
// weekday labels, the 6 × 7 grid and the legend) beside the info column. It holds no calendar
// logic: it draws the model and turns every click into one model operation. A change of
// language rebuilds the whole content with the new texts.
class CalendarPanelView : public QWidget {
    Q_OBJECT
public:
    static constexpr QSize contentSize{740, 486};
    static constexpr int pageWidth = 416;
    static constexpr int edgeInset = 18;
    static constexpr double monthChangeDuration = 0.22;
    static const Spring cellTapSpring;

    struct Sources {
        CalendarPanelModel &model;
        CalendarSettings &settings;
        LocalizationManager &localization;
        WeatherSettings &weather;
        platform::PositionSource &positions;
        platform::Scheduler &scheduler;
        std::function<bool()> reduceMotion;
    };

    explicit CalendarPanelView(Sources sources, QWidget *parent = nullptr);
    ~CalendarPanelView() override;

    // While live the column's clock ticks; off, nothing of the panel is scheduled.
    void setLive(bool live);
    void closeNavigator();

    bool showsDatePicker() const { return !m_navigator.isNull(); }
    DateNavigatorPopover *navigator() const { return m_navigator; }
    CalendarInfoColumn &column() const { return *m_column; }
    DayCell &cell(int index) const { return *m_cells.at(index); }
    QWidget &grid() const;
    QWidget &monthPage() const { return *m_page; }
    QString weekdayLabel(int column) const;
    QString cycleYearLine() const; // empty when not shown
    QStringList legend() const;
    QAbstractButton &titleButton() const;
    QAbstractButton &backButton() const;
    QAbstractButton &forwardButton() const;
    QAbstractButton &todayButton() const;
    bool isMonthChanging() const;

private:
    class DayGrid;

    void build();
    QWidget *makeMonthPage();
    QWidget *makeHeader();
    QWidget *makeWeekdayRow();
    QWidget *makeLegend();
    void refresh();
    void refreshLegend();
    void changeMonth(const std::function<void()> &change, bool tap);
    void tapCell(int index);
    void toggleNavigator();
    void openNavigator();

    Sources m_sources;
    bool m_live = false;
    QWidget *m_content = nullptr;
    QWidget *m_page = nullptr;
    PaintedButton *m_title = nullptr;
    PanelLabel *m_cycleYear = nullptr;
    PaintedButton *m_back = nullptr;
    PaintedButton *m_today = nullptr;
    PaintedButton *m_forward = nullptr;
    std::array<PanelLabel *, 7> m_weekdays{};
    DayGrid *m_grid = nullptr;
    std::array<DayCell *, 42> m_cells{};
    CrossfadeOverlay *m_gridFade = nullptr;
    QWidget *m_legend = nullptr;
    CalendarInfoColumn *m_column = nullptr;
    QPointer<DateNavigatorPopover> m_navigator;
};

} // namespace tavrix
