#pragma once

#include "Platform/Location/PositionSource.h"
#include "Platform/Runtime/TimerHandle.h"

#include <QWidget>

#include <functional>
#include <optional>

namespace tavrix {

namespace platform {
class Scheduler;
}

class CalendarPanelModel;
class CalendarSettings;
class DeviceLocation;
class MoonDisc;
class PanelLabel;
class WeatherSettings;

// The side column of the calendar panel, for the selected day: the moon, a live clock, the
// day, month, weekday and ISO week, in Chinese mode the cycle year, zodiac animal and lunar
// date, sunrise and sunset at the user's place, and in Chinese mode the almanac's favourable
// and unfavourable activities. The clock runs only while the column is live.
class CalendarInfoColumn : public QWidget {
    Q_OBJECT
public:
    struct Sources {
        CalendarPanelModel &model;
        const CalendarSettings &settings;
        WeatherSettings &weather;
        platform::PositionSource &positions;
        platform::Scheduler &scheduler;
        std::function<bool()> reduceMotion;
    };

    explicit CalendarInfoColumn(Sources sources, QWidget *parent = nullptr);
    ~CalendarInfoColumn() override;

    // The place whose sun times are shown: the device fix, else the weather page in use when
    // it is a saved place, else the first saved place.
    static std::optional<platform::GeoCoordinate> sunCoord(const std::optional<platform::GeoCoordinate> &device,
                                                           const WeatherSettings &weather);
    // "%02d:%02d:%02d" of `secondsSinceEpoch` in the system zone.
    static QString clockText(double secondsSinceEpoch);

    // Live: the clock ticks every second and the device position is asked for.
    void setLive(bool live);
    bool isLive() const { return m_ticker.isValid() && !m_ticker.isCancelled(); }

    DeviceLocation &location() const { return *m_location; }
    MoonDisc &moon() const { return *m_moon; }
    QString clock() const;
    QString dayText() const;
    QString monthLine() const;
    QString weekdayText() const;
    QString weekBadge() const;
    // Empty outside Chinese mode.
    QString lunarLine() const;
    QString sunrise() const;
    QString sunset() const;
    bool showsYiJi() const;
    QString yiText() const;
    QString jiText() const;

private:
    class SunCard;
    class YiJiRow;

    QWidget *makeIdentity();
    QWidget *makeSunCards();
    void refresh();
    void refreshSun();
    void tick();

    Sources m_sources;
    DeviceLocation *m_location;
    MoonDisc *m_moon;
    PanelLabel *m_clock;
    PanelLabel *m_day = nullptr;
    PanelLabel *m_month = nullptr;
    PanelLabel *m_weekday = nullptr;
    PanelLabel *m_week = nullptr;
    PanelLabel *m_lunar = nullptr;
    SunCard *m_rise = nullptr;
    SunCard *m_set = nullptr;
    YiJiRow *m_yiJi;
    platform::TimerHandle m_ticker;
};

} // namespace tavrix
