#pragma once

#include <QWidget>

#include <functional>

class QAbstractButton;

namespace tavrix {

// One dot per page, the automatic location's as a small arrow; the current one is white.
class WeatherPageDots : public QWidget {
    Q_OBJECT
public:
    static constexpr int hitSide = 16;

    WeatherPageDots(int count, int current, std::function<void(int)> goTo, QWidget *parent = nullptr);

    QList<QAbstractButton *> dots() const { return m_dots; }
    int current() const { return m_current; }

private:
    QList<QAbstractButton *> m_dots;
    int m_current;
};

} // namespace tavrix
