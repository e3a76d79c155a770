#include "DAVev/Panel/PanelTransition.h"

#include "DAVev/Panel/PanelPresentation.h"
#include "Platform/Runtime/Scheduler.h"

#include <malloc.h>

#include <utility>

namespace tavrix {

PanelTransition::PanelTransition(PanelPresentation &presentation, platform::Scheduler &scheduler, QObject *parent)
    : QObject(parent), m_presentation(presentation), m_scheduler(scheduler)
{
}

void PanelTransition::show(QWidget &window, const std::function<void(QWidget &)> &orderFront)
{
    const int generation = ++m_generation;
    m_orderOutTimer.cancel();
    m_orderOut = {};
    // The window system may keep the order-front a while (the window manager takes the window
    // in): the pop-in runs from the show, not from when the window came up.
    const double asked = m_scheduler.now();
    m_presentation.setVisible(false);
    orderFront(window);
    m_scheduler.post([self = QPointer(this), generation, asked] {
        if (self && self->m_generation == generation)
            self->m_presentation.setVisible(true, asked);
    });
}

void PanelTransition::hide(QWidget *window, std::function<void()> finish)
{
    const auto run = [](const std::function<void()> &action) {
        if (action)
            action();
    };
    if (!window) {
        run(finish);
        return;
    }
    if (!window->isVisible()) {
        window->hide();
        run(finish);
        return;
    }
    ++m_generation;
    m_presentation.setVisible(false);
    m_orderOutTimer.cancel();
    m_orderOut = [target = QPointer(window), finish = std::move(finish), run] {
        if (target)
            target->hide();
        // A show frees many blocks (its still, bands of it, the content's layouts); hand the
        // pages back to the system while nothing is shown.
        malloc_trim(0);
        run(finish);
    };
    m_orderOutTimer = m_scheduler.after(orderOutDelay, [self = QPointer(this)] {
        if (self)
            self->orderOutNow();
    });
}

void PanelTransition::orderOutNow()
{
    m_orderOutTimer.cancel();
    if (auto orderOut = std::exchange(m_orderOut, {}))
        orderOut();
}

} // namespace tavrix
