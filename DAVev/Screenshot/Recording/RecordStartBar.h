#pragma once

#include "DAVev/Screenshot/Recording/RecordBarRow.h"
#include "Platform/Media/MediaWriter.h"

#include <QWidget>

#include <functional>

class QAbstractButton;

namespace tavrix {

namespace platform {
class Scheduler;
}

class AudioToggle;
class CountdownCycler;
class SegmentedBar;

// The row of a take's options beside the chosen region, with Start and Cancel. It draws the
// options it is given and reports each control's intent; it changes nothing itself.
class RecordStartBar : public QWidget {
    Q_OBJECT
public:
    struct State {
        bool systemAudio = false;
        bool micAudio = false;
        bool separateAudioTracks = false;
        bool camera = false;
        bool clickEffects = false;
        int countdownSeconds = 3;
        platform::MediaFileType fileType = platform::MediaFileType::mov;
        int fps = 60;
        float systemLevel = 0;
        float micLevel = 0;
        bool operator==(const State &) const = default;
    };

    struct Callbacks {
        std::function<void(bool)> onSystemAudio;
        std::function<void(bool)> onMicAudio;
        std::function<void(bool)> onSeparateAudioTracks;
        std::function<void(bool)> onCamera;
        std::function<void(bool)> onClickEffects;
        std::function<void()> onCycleCountdown;
        std::function<void(platform::MediaFileType)> onFileType;
        std::function<void(int)> onFps;
        std::function<void()> onStart;
        std::function<void()> onCancel;
    };

    RecordStartBar(const State &state, Callbacks callbacks, platform::Scheduler &scheduler, QWidget *parent = nullptr);

    void setState(const State &state);
    const State &state() const { return m_state; }
    QSize sizeHint() const override { return m_row.fittingSize(); }

    // Left to right, and their places in the row.
    QList<QWidget *> items() const { return m_row.widgets(); }
    QList<QRect> places() const { return m_row.places(); }
    AudioToggle &systemToggle() const { return *m_system; }
    AudioToggle &micToggle() const { return *m_mic; }
    AudioToggle &separateToggle() const { return *m_separate; }
    AudioToggle &cameraToggle() const { return *m_camera; }
    AudioToggle &clickEffectsToggle() const { return *m_clickEffects; }
    CountdownCycler &countdown() const { return *m_countdown; }
    SegmentedBar &formatPicker() const { return *m_format; }
    SegmentedBar &fpsPicker() const { return *m_fps; }
    QAbstractButton &cancelButton() const { return *m_cancel; }
    QAbstractButton &startButton() const { return *m_start; }

signals:
    void fittingSizeChanged();

protected:
    void paintEvent(QPaintEvent *) override;
    void resizeEvent(QResizeEvent *) override;

private:
    // Hands the state to every control.
    void apply();
    void relayout();

    State m_state;
    RecordBarRow m_row;
    AudioToggle *m_system;
    AudioToggle *m_mic;
    AudioToggle *m_separate;
    AudioToggle *m_camera;
    AudioToggle *m_clickEffects;
    CountdownCycler *m_countdown;
    SegmentedBar *m_format;
    SegmentedBar *m_fps;
    QAbstractButton *m_cancel;
    QAbstractButton *m_start;
};

} // namespace tavrix
