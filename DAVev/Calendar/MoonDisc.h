#pragma once

#include "DAVev/Panel/PanelTween.h"

#include <QImage>
#include <QWidget>

#include <functional>

namespace tavrix {

// The moon of the info column: a soft glow behind a dark disc whose lit part follows the
// lunar day, lit on the right while waxing. A change of phase eases over 0.3 s.
class MoonDisc : public QWidget {
    Q_OBJECT
public:
    static constexpr double discSide = 108;
    static constexpr double glowSide = 92;
    static constexpr double phaseDuration = 0.3;

    MoonDisc(platform::Scheduler &scheduler, std::function<bool()> reduceMotion, QWidget *parent = nullptr);

    // The phase of lunar day `lunarDay` (1-30).
    void setLunarDay(int lunarDay);
    double fraction() const;
    bool waxing() const { return m_waxing; }
    bool isAnimating() const { return m_tween.isAnimating(); }

    // The disc alone on a transparent square of `side` pixels: `fraction` of it lit (0 dark,
    // 1 full), from the right when `waxing`.
    static QImage render(double side, double fraction, bool waxing, double devicePixelRatio = 1);

    QSize sizeHint() const override { return {int(discSide), 120}; }

protected:
    void paintEvent(QPaintEvent *) override;

private:
    // Blurred once per pixel ratio and kept.
    static const QImage &glow(double devicePixelRatio);

    std::function<bool()> m_reduceMotion;
    PanelTween m_tween;
    double m_from = 0;
    double m_to = 0;
    bool m_waxing = true;
};

} // namespace tavrix
