#pragma once

#include "DAVev/Weather/WeatherHero.h"

#include <QWidget>

#include <functional>

namespace tavrix {

class WeatherHourlyStrip;

// A page with data: the head, and below it a scrolling body of the hourly strip, the daily
// list with its range bars and the six statistics cards.
class WeatherForecastPage : public QWidget {
    Q_OBJECT
public:
    struct Actions {
        std::function<void()> openManager;
        std::function<void(bool)> pointerOverHourly;
        std::function<void(int)> page;
    };

    WeatherForecastPage(const WeatherHero::Content &content, platform::Scheduler &scheduler, Actions actions, QWidget *parent = nullptr);

    WeatherHero &hero() const { return *m_hero; }
    WeatherHourlyStrip &hourly() const { return *m_hourly; }
    QWidget &daily() const { return *m_daily; }
    // Day label, low and high of each row of the daily list.
    QList<QStringList> dailyTexts() const;
    // Value and label of each statistics card, in display order.
    QList<QStringList> statTexts() const;

private:
    WeatherHero *m_hero;
    WeatherHourlyStrip *m_hourly;
    QWidget *m_daily;
    QWidget *m_stats;
};

} // namespace tavrix
