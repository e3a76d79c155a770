#pragma once

#include "Platform/Capture/ColorSampler.h"

#include <QObject>

#include <memory>

namespace tavrix::platform {

class Scheduler;
class ScreenGrabber;

// Stills every monitor first, then lays an overlay painting the still over each, with a
// crosshair and a loupe, and takes the pointer and the keyboard: a left click answers the still's
// pixel under the pointer, Escape cancels. The overlays and stills go with the answer.
class X11ColorSampler final : public QObject, public ColorSampler {
    Q_OBJECT
public:
    X11ColorSampler(ScreenGrabber &grabber, Scheduler &scheduler, QObject *parent = nullptr);
    ~X11ColorSampler() override;

    void sample(std::function<void(ColorSample)> handler) override;
    // The overlays shown now, for tests that look at them.
    QList<QWidget *> overlays() const;

    class Session;

private:
    ScreenGrabber &m_grabber;
    Scheduler &m_scheduler;
    std::shared_ptr<Session> m_session;
};

} // namespace tavrix::platform
