#pragma once

#include <QWidget>

#include <cstdint>

namespace tavrix {

// One day's span of the week's temperatures: a bar on a track, coloured from the day's low
// to its high.
class WeatherRangeBar : public QWidget {
    Q_OBJECT
public:
    static constexpr double height = 16;
    static constexpr double thickness = 4;
    static constexpr double minimumWidth = 8;

    struct Placement {
        double x = 0;
        double width = 0;
    };

    WeatherRangeBar(std::int64_t lo, std::int64_t hi, std::int64_t weekLo, std::int64_t weekHi, QWidget *parent = nullptr);

    // Never before the track's start, and a bar widened to the minimum never past its end.
    // In double precision: the week's extremes may lie further apart than an integer holds.
    static Placement place(std::int64_t lo, std::int64_t hi, std::int64_t weekLo, std::int64_t weekHi, double trackWidth);

    QSize sizeHint() const override { return {80, int(height)}; }

protected:
    void paintEvent(QPaintEvent *) override;

private:
    std::int64_t m_lo, m_hi, m_weekLo, m_weekHi;
};

} // namespace tavrix
