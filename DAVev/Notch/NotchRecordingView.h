#pragma once

#include "Platform/Runtime/TimerHandle.h"

#include <QWidget>

#include <array>
#include <functional>
#include <optional>

class QAbstractButton;

namespace tavrix {

namespace platform {
class Scheduler;
}

class HoverFade;
class PaintedButton;
class PanelTween;
class RecordSession;

// The notch panel's content: a black shape hugging the top of the screen whose two ears show
// the countdown, or the recording dot with the elapsed time and a level meter, and, as the
// panel grows taller, a control area that fades in with a live waveform and round cancel,
// pause/resume and stop buttons. It never resizes itself: the controller animates its height
// and the view derives from it how far it is open. It redraws on the session's changes.
class NotchRecordingView : public QWidget {
    Q_OBJECT
public:
    struct Layout {
        double notchGap = 0;
        double earWidth = 112;
        double collapsedHeight = 36;
        double expandedHeight = 210;
        double topExtend = 0;
    };

    struct Actions {
        std::function<void(bool)> onHover;
        std::function<void()> onPause;
        std::function<void()> onStop;
        std::function<void()> onCancel;
    };

    struct Services {
        platform::Scheduler &scheduler;
        std::function<bool()> reduceMotion;
    };

    static constexpr double topRadius = 14;
    static constexpr int waveformBars = 30;
    static constexpr double waveformHeight = 34;
    static constexpr std::array<double, 15> waveformShape{0.45, 0.7, 0.55, 0.9, 0.65, 1.0, 0.5, 0.8,
                                                          0.6, 0.95, 0.7, 0.5, 0.85, 0.6, 0.4};
    static constexpr std::array<double, 3> meterRest{0.5, 0.35, 0.6};
    static constexpr double meterHeight = 14;
    // The waveform's timeline, at most this many frames a second.
    static constexpr double frameInterval = 1.0 / 30;
    static constexpr double pulseDuration = 0.9;
    static constexpr double hoverDuration = 0.12;
    static constexpr double hoverScale = 1.06;
    static constexpr double meterDuration = 0.09;
    static constexpr double countDuration = 0.2;
    // How far a countdown number rolls, points.
    static constexpr double countRoll = 10;
    // Seconds from 1970 to 1 January 2001, the waveform's reference date.
    static constexpr double referenceDate = 978307200;

    NotchRecordingView(RecordSession &session, Layout layout, Actions actions, Services services, QWidget *parent = nullptr);
    ~NotchRecordingView() override;

    static QColor stopRed();
    // How far open the panel is at `height`, 0...1; equal heights do not divide by zero.
    static double progress(double height, const Layout &layout);
    static double bottomRadius(double progress) { return 16 + 14 * progress; }
    static double meterBarHeight(double rest, float level);
    // Bar `n` at `t` seconds since the reference date.
    static double waveformBarHeight(int n, double t, float level, bool paused);

    double progress() const { return progress(height(), m_layout); }
    // 0 while paused, else the louder source.
    float level() const;
    double dotOpacity() const;
    bool dotPulses() const;
    bool timelineRunning() const { return m_ticker.isValid() && !m_ticker.isCancelled() && progress() > 0 && !pausedOrStill(); }
    // The meter's bars, following the level with a short ease-out.
    QList<double> meterHeights() const;
    bool countdownRolling() const;
    QList<double> waveformHeights() const;

    QAbstractButton &cancelButton() const;
    QAbstractButton &pauseButton() const;
    QAbstractButton &stopButton() const;
    // The countdown's text button in the right ear.
    QAbstractButton &earCancelButton() const;
    const QString &pauseSymbol() const { return m_pauseSymbol; }
    // The circle buttons' diameters and hover scales, cancel, pause, stop.
    static constexpr std::array<double, 3> circleSizes{40, 46, 54};
    double scaleOf(const QAbstractButton &button) const;

protected:
    void paintEvent(QPaintEvent *) override;
    void resizeEvent(QResizeEvent *) override;
    void enterEvent(QEnterEvent *) override;
    void leaveEvent(QEvent *) override;
    void showEvent(QShowEvent *) override;
    void hideEvent(QHideEvent *) override;

private:
    PaintedButton *circle(const QString &icon, std::function<void()> action, int index);
    void sessionChanged();
    void placeControls();
    void updateTicker();
    void tick();
    void followLevel();
    void followCountdown();
    double meterLevel() const;
    bool pausedOrStill() const;
    double pulse() const;
    double now() const;
    void paintLeftEar(QPainter &painter, double centreY) const;
    void paintRightEar(QPainter &painter, double centreY) const;
    void paintControlArea(QPainter &painter) const;
    double controlTop() const;
    double spaceShare() const;
    double waveformTop() const;
    double fileSizeHeight() const;

    RecordSession &m_session;
    Layout m_layout;
    Actions m_actions;
    Services m_services;
    std::array<PaintedButton *, 3> m_circles{};
    std::array<HoverFade *, 3> m_fades{};
    PaintedButton *m_earCancel = nullptr;
    QString m_pauseSymbol;
    platform::TimerHandle m_ticker;
    double m_pulseStart = 0;
    double m_timelineDate = 0;
    PanelTween *m_meterTween = nullptr;
    double m_meterFrom = 0;
    double m_meterTo = 0;
    PanelTween *m_countTween = nullptr;
    std::optional<int> m_shownCount;
    std::optional<int> m_leavingCount;
};

} // namespace tavrix
