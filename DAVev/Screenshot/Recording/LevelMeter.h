#pragma once

#include <QWidget>

namespace tavrix {

namespace platform {
class Scheduler;
}

class EasedValue;

// A source's live level on the control bar: a symbol that brightens and grows with the level
// on an accent halo. Every part varies continuously; there are no segments.
class LevelMeter : public QWidget {
    Q_OBJECT
public:
    static constexpr double meterWidth = 24;
    static constexpr double symbolSize = 15;
    static constexpr double haloDiameter = 26;

    LevelMeter(QString icon, platform::Scheduler &scheduler, QWidget *parent = nullptr);

    const QString &icon() const { return m_icon; }
    void setLevel(float level);
    // b, as drawn at this moment.
    double shownLevel() const;

    double symbolOpacity() const { return 0.5 + 0.5 * shownLevel(); }
    double symbolScale() const { return 1 + 0.5 * shownLevel(); }
    double haloOpacity() const { return 0.42 * shownLevel(); }
    double haloScale() const { return 0.35 + 1.5 * shownLevel(); }
    double glowOpacity() const { return 0.9 * shownLevel(); }
    double glowRadius() const { return 8 * shownLevel(); }

    QSize sizeHint() const override;
    // The halo and its glow, in the parent's coordinates, behind every item of the bar.
    void paintHalo(QPainter &painter) const;
    QRectF haloBounds() const;

protected:
    void paintEvent(QPaintEvent *) override;

private:
    void redraw();

    QString m_icon;
    EasedValue *m_level;
    bool m_hasLevel = false;
    QRect m_lastHalo;
};

} // namespace tavrix
