#pragma once

#include <QObject>
#include <QPointer>
#include <QWidget>

#include "Platform/Runtime/TimerHandle.h"

#include <functional>

namespace tavrix::platform {
class Scheduler;
}

namespace tavrix {

class PanelPresentation;

// The show and hide steps every panel controller takes around its presentation. A show
// starts the card small and transparent and pops it in on the next main-queue turn, its
// animation timed from the show; a hide
// fades it and orders the window out 0.24 s later, after the 0.2 s fade. The generation
// counter keeps quick sequences safe: a late order-out never removes a panel shown again
// meanwhile, and a late pop-in never reveals a panel hidden meanwhile.
class PanelTransition : public QObject {
    Q_OBJECT
public:
    static constexpr double orderOutDelay = 0.24;

    PanelTransition(PanelPresentation &presentation, platform::Scheduler &scheduler, QObject *parent = nullptr);

    int generation() const { return m_generation; }

    // `orderFront` positions the window and brings it up (opacity 1, shown, raised, and key
    // where the panel asks for it).
    void show(QWidget &window, const std::function<void(QWidget &)> &orderFront);
    // `finish` completes the interaction's end (focus return included) once the window is out;
    // it does not run when a show came first.
    void hide(QWidget *window, std::function<void()> finish);
    // A hide under way orders its window out now instead of after the fade.
    void orderOutNow();

private:
    PanelPresentation &m_presentation;
    platform::Scheduler &m_scheduler;
    int m_generation = 0;
    // The order-out of the last hide, until it runs or a show comes first.
    std::function<void()> m_orderOut;
    platform::TimerHandle m_orderOutTimer;
};

} // namespace tavrix
