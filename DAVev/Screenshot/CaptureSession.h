#pragma once

#include "DAVev/Lifecycle/InteractionLifecycle.h"
#include "DAVev/Screenshot/ScreenCapture.h"

#include <QObject>
#include <QPointer>
#include <QRectF>

#include <memory>
#include <optional>

namespace tavrix {

class InlineCaptureView;
class OverlayWindow;

namespace platform {
class Scheduler;
class ScreenGrabber;
class WindowSystem;
} // namespace platform

// One screenshot from the key to the result: freezes the screen under the pointer, shows it
// full-screen and lets the user choose a region. Made once at start and kept for the life of
// the process. Main thread only.
class CaptureSession : public QObject {
    Q_OBJECT
public:
    struct Services {
        platform::Scheduler &scheduler;
        const platform::Screens &screens;
        platform::WindowSystem &windowSystem;
        platform::ScreenGrabber &grabber;
    };

    explicit CaptureSession(Services services, QObject *parent = nullptr);
    ~CaptureSession() override;

    void begin();
    // True when the key was taken.
    bool handleEscape();
    bool isActive() const { return m_lifecycle.isActive(); }

    const InteractionLifecycle &lifecycle() const { return m_lifecycle; }
    InlineCaptureView *view() const;
    OverlayWindow *overlay() const;
    const QRectF &lastSelectionScreenRect() const { return m_lastSelectionScreenRect; }

private:
    friend class CaptureSessionStill;
    void stillArrived(std::uint64_t token, ScreenCapture::Result result);
    InlineCaptureView *makeView(const QImage &still);
    void close();
    void teardownResources();

    Services m_services;
    InteractionLifecycle m_lifecycle{QStringLiteral("capture.screenshot")};
    std::shared_ptr<bool> m_captureCancelled;
    std::optional<unsigned long> m_focusAtBegin;
    QPointer<InlineCaptureView> m_view;
    QPointer<OverlayWindow> m_overlay;
    QRectF m_lastSelectionScreenRect;
};

} // namespace tavrix
