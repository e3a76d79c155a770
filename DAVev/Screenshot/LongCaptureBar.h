#pragma once

#include <QWidget>

#include <functional>

class QAbstractButton;

namespace tavrix {

namespace platform {
class Scheduler;
}

// The control bar of a scrolling capture: a hint, Cancel and Done, on a dark capsule.
class LongCaptureBar : public QWidget {
    Q_OBJECT
public:
    LongCaptureBar(std::function<void()> onDone, std::function<void()> onCancel, platform::Scheduler &scheduler,
                   QWidget *parent = nullptr);

    QAbstractButton *doneButton() const { return m_done; }
    QAbstractButton *cancelButton() const { return m_cancel; }

protected:
    void paintEvent(QPaintEvent *) override;

private:
    QAbstractButton *m_done;
    QAbstractButton *m_cancel;
};

} // namespace tavrix
