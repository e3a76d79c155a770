#pragma once

#include "DAVev/Screenshot/Recording/RecordChipFace.h"

#include <QAbstractButton>

#include <functional>
#include <optional>

namespace tavrix {

namespace platform {
class Scheduler;
}

class EasedValue;

// The glowing on/off chip of the start bar. It draws the state it is given and reports a press
// as the value the option should take; it never flips itself.
class AudioToggle : public QAbstractButton {
    Q_OBJECT
public:
    struct State {
        bool isOn = false;
        float level = 0;
        bool disabled = false;
        std::optional<QString> help;
        bool operator==(const State &) const = default;
    };

    // How far the face may reach beyond the chip's place in its row when it grows.
    static constexpr int bleed = 6;

    AudioToggle(QString title, QString onIcon, QString offIcon, std::function<void(bool)> onToggle,
                platform::Scheduler &scheduler, QWidget *parent = nullptr);

    void setState(const State &state);
    const State &state() const { return m_state; }
    bool isActive() const { return m_state.isOn && !m_state.disabled; }
    // The face as it is drawn at this moment.
    RecordChipFace face() const;
    // The chip's place in its row: its rectangle without the bleed.
    QRect layoutRect() const { return rect().adjusted(bleed, bleed, -bleed, -bleed); }
    QSize layoutSize() const;
    QSize sizeHint() const override;
    // In the parent's coordinates, behind every chip.
    void paintGlow(QPainter &painter) const;

protected:
    void paintEvent(QPaintEvent *) override;
    bool hitButton(const QPoint &pos) const override { return layoutRect().contains(pos); }

private:
    void redraw();

    QString m_title;
    QString m_onIcon;
    QString m_offIcon;
    State m_state;
    bool m_hasState = false;
    EasedValue *m_level;
    EasedValue *m_active;
    EasedValue *m_disabled;
    QRect m_lastGlow;
};

} // namespace tavrix
