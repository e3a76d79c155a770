#pragma once

#include "Platform/Runtime/TimerHandle.h"

#include <QWidget>

namespace tavrix::platform {
class Scheduler;
}

namespace tavrix {

// The indeterminate progress indicator: twelve spokes whose brightness turns, stepping only
// while the spinner is on screen.
class PanelSpinner : public QWidget {
    Q_OBJECT
public:
    static constexpr int spokes = 12;
    static constexpr double stepInterval = 1.0 / 12;

    PanelSpinner(double diameter, QColor colour, platform::Scheduler &scheduler, QWidget *parent = nullptr);
    ~PanelSpinner() override;

protected:
    void showEvent(QShowEvent *) override;
    void hideEvent(QHideEvent *) override;
    void paintEvent(QPaintEvent *) override;

private:
    double m_diameter;
    QColor m_colour;
    platform::Scheduler &m_scheduler;
    int m_step = 0;
    platform::TimerHandle m_ticker;
};

} // namespace tavrix
