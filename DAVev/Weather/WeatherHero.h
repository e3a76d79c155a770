#pragma once

#include "DAVev/Weather/WeatherSnapshot.h"

#include <QWidget>

#include <functional>
#include <optional>

namespace tavrix::platform {
class Scheduler;
}

namespace tavrix {

// The coloured head of a forecast page: place (a button to the city manager), condition,
// today's high and low, the temperature in large type and how old the data is.
class WeatherHero : public QWidget {
    Q_OBJECT
public:
    struct Content {
        const WeatherSnapshot &snapshot;
        bool savedPlace = false;
        bool fahrenheit = false;
        std::optional<QString> updated;
        bool refreshing = false;
    };

    WeatherHero(const Content &content, platform::Scheduler &scheduler, std::function<void()> openManager, QWidget *parent = nullptr);

    QGradientStops gradientStops() const;

protected:
    void paintEvent(QPaintEvent *) override;

private:
    QWidget *makeTopRow(const Content &content, std::function<void()> openManager);
    QWidget *makeTemperatureRow(const Content &content);
    QWidget *makeUpdatedRow(const Content &content, platform::Scheduler &scheduler);

    WeatherCondition m_condition;
};

} // namespace tavrix
