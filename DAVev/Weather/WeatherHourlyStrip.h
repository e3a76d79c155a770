#pragma once

#include "DAVev/Weather/WeatherSnapshot.h"

#include <QScrollArea>

#include <functional>

namespace tavrix {

// The next 24 hours in columns, scrolled sideways without indicators. While the pointer is
// inside, horizontal swipes scroll the strip instead of paging (`onPointerInside`).
class WeatherHourlyStrip : public QScrollArea {
    Q_OBJECT
public:
    static constexpr int maxHours = 24;
    static constexpr int columnWidth = 46;

    WeatherHourlyStrip(const std::vector<HourPoint> &hours, const QTimeZone &zone, std::function<void(bool)> onPointerInside,
                       QWidget *parent = nullptr);

    // The labels of each column, top to bottom: time, temperature, precipitation.
    QList<QStringList> columnTexts() const;

protected:
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    std::function<void(bool)> m_onPointerInside;
};

} // namespace tavrix
