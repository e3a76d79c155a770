#include "DAVev/Panel/ModalHandoff.h"

#include <QGuiApplication>
#include <QWindow>

namespace tavrix {

namespace {

const QWindow *above(const QWindow &window)
{
    return window.parent() ? window.parent() : window.transientParent();
}

// `window` is `ancestor` or one of the windows it is inside or transient for, however far up.
bool isWithin(const QWindow *window, const QWindow &ancestor)
{
    for (; window; window = above(*window))
        if (window == &ancestor)
            return true;
    return false;
}

// As Qt blocks: a window-modal window blocks every window of the hierarchy it is transient for,
// an application-modal one every window; neither blocks the windows above itself.
bool blocks(const QWindow &modal, const QWindow &window)
{
    if (!modal.isVisible() || isWithin(&window, modal))
        return false;
    switch (modal.modality()) {
    case Qt::WindowModal:
        for (const QWindow *up = &window; up; up = above(*up))
            if (isWithin(above(modal), *up))
                return true;
        return false;
    case Qt::ApplicationModal:
        return true;
    case Qt::NonModal:
        break;
    }
    return false;
}

QWindow *directBlockerOf(const QWindow &window)
{
    for (QWindow *candidate : QGuiApplication::topLevelWindows())
        if (blocks(*candidate, window))
            return candidate;
    return nullptr;
}

} // namespace

ModalHandoff::ModalHandoff()
{
    connect(qGuiApp, &QGuiApplication::focusWindowChanged, this, &ModalHandoff::follow);
}

QWindow *ModalHandoff::blockerOf(QWindow &window)
{
    QWindow *blocker = directBlockerOf(window);
    // A question may ask one of its own; the last one is free. Bounded: modal windows that block
    // each other in a ring would otherwise keep this going.
    for (qsizetype hops = QGuiApplication::topLevelWindows().size(); blocker && hops > 0; --hops) {
        QWindow *next = directBlockerOf(*blocker);
        if (!next)
            break;
        blocker = next;
    }
    return blocker;
}

void ModalHandoff::follow(QWindow *focus)
{
    if (!focus)
        return;
    if (QWindow *blocker = blockerOf(*focus))
        blocker->requestActivate();
}

} // namespace tavrix
