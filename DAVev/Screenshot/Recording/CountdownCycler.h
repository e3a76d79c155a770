#pragma once

#include "DAVev/Screenshot/Recording/RecordChipFace.h"

#include <QAbstractButton>

#include <functional>

namespace tavrix {

namespace platform {
class Scheduler;
}

class EasedValue;

// The start bar's countdown chip: the length it is given ("3s", or the countdown's name at 0),
// and a press reported for the next length.
class CountdownCycler : public QAbstractButton {
    Q_OBJECT
public:
    CountdownCycler(std::function<void()> cycle, platform::Scheduler &scheduler, QWidget *parent = nullptr);

    // The lengths a press steps through, in order; the last wraps to the first.
    static constexpr int options[] = {0, 3, 5, 10};
    // The length after `seconds`; one that is not among the options moves to 3.
    static int next(int seconds);

    void setSeconds(int seconds);
    int seconds() const { return m_seconds; }
    QString text() const;
    RecordChipFace face() const;
    QSize sizeHint() const override;

signals:
    // The chip's width follows its text.
    void sizeChanged();

protected:
    void paintEvent(QPaintEvent *) override;

private:
    QFont font() const;

    int m_seconds = 0;
    bool m_hasSeconds = false;
    EasedValue *m_active;
};

} // namespace tavrix
