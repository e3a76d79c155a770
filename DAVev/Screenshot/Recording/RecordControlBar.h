#pragma once

#include "DAVev/Screenshot/Recording/RecordBarRow.h"

#include <QWidget>

#include <functional>

class QAbstractButton;
class QLabel;

namespace tavrix {

namespace platform {
class Scheduler;
}

class LevelMeter;
class PanelPlainButton;

// The small bar of a running take: whether it records or pauses, the elapsed time, the live
// levels of the recorded sources, and pause/resume, Stop and Cancel. It draws what it is given
// and reports the buttons.
class RecordControlBar : public QWidget {
    Q_OBJECT
public:
    struct State {
        bool isPaused = false;
        QString elapsedText = QStringLiteral("00:00");
        bool systemAudio = false;
        bool micAudio = false;
        float systemLevel = 0;
        float micLevel = 0;
        bool operator==(const State &) const = default;
    };

    struct Callbacks {
        std::function<void()> onPause;
        std::function<void()> onStop;
        std::function<void()> onCancel;
    };

    static QColor red();

    RecordControlBar(const State &state, Callbacks callbacks, platform::Scheduler &scheduler, QWidget *parent = nullptr);

    void setState(const State &state);
    const State &state() const { return m_state; }
    QSize sizeHint() const override { return m_row.fittingSize(); }

    // The shown items left to right, and their places in the row.
    QList<QWidget *> items() const { return m_row.widgets(); }
    QList<QRect> places() const { return m_row.places(); }
    QWidget &dot() const { return *m_dot; }
    QLabel &elapsed() const { return *m_elapsed; }
    LevelMeter &systemMeter() const { return *m_systemMeter; }
    LevelMeter &micMeter() const { return *m_micMeter; }
    QAbstractButton &pauseButton() const;
    const QString &pauseSymbol() const { return m_pauseSymbol; }
    QAbstractButton &stopButton() const { return *m_stop; }
    QAbstractButton &cancelButton() const { return *m_cancel; }

signals:
    void fittingSizeChanged();

protected:
    void paintEvent(QPaintEvent *) override;
    void resizeEvent(QResizeEvent *) override;

private:
    // Hands the state to every item.
    void apply();
    void relayout();

    State m_state;
    RecordBarRow m_row;
    QWidget *m_dot;
    QLabel *m_elapsed;
    QWidget *m_groupDivider;
    LevelMeter *m_systemMeter;
    LevelMeter *m_micMeter;
    PanelPlainButton *m_pause;
    QString m_pauseSymbol;
    QAbstractButton *m_stop;
    QAbstractButton *m_cancel;
};

} // namespace tavrix
