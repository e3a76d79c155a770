#pragma once

#include "DAVev/Lifecycle/InteractionLifecycle.h"
#include "DAVev/Screenshot/CaptureToolState.h"
#include "DAVev/Screenshot/ScreenCapture.h"

#include <QObject>
#include <QPointer>
#include <QRectF>

#include <memory>
#include <optional>

namespace tavrix {

class CaptureToolbar;
class InlineCaptureView;
class OverlayWindow;

namespace platform {
class OverrideRedirectWindow;
class Scheduler;
class ScreenGrabber;
class WindowSystem;
} // namespace platform

// One screenshot from the key to the result: freezes the screen under the pointer, shows it
// full-screen, lets the user choose a region and annotate it with the toolbar beside it. Made
// once at start and kept for the life of the process. Main thread only.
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
    CaptureToolState &state() { return m_state; }
    // The toolbar's window, while the capture is editing.
    platform::OverrideRedirectWindow *toolbar() const;
    CaptureToolbar *toolbarView() const;

    // Where the toolbar of `size` goes for the region `rect`, in global y-up points: 10 below
    // it, else 10 above, kept 4 inside `visible` (the upper bounds win). Not rounded.
    static QPointF toolbarOrigin(const QRectF &rect, const QSizeF &size, const QRectF &visible);

private:
    friend class CaptureSessionStill;
    void stillArrived(std::uint64_t token, ScreenCapture::Result result);
    InlineCaptureView *makeView(const QImage &still);
    void showToolbar();
    void positionToolbar(const QRectF &rect);
    void refitToolbar();
    // The visible frame of the first screen meeting `rect`, else the main screen's, else `rect`.
    QRectF visibleFrameFor(const QRectF &rect) const;
    void close();
    void teardownResources();

    Services m_services;
    InteractionLifecycle m_lifecycle{QStringLiteral("capture.screenshot")};
    std::shared_ptr<bool> m_captureCancelled;
    std::optional<unsigned long> m_focusAtBegin;
    QPointer<InlineCaptureView> m_view;
    QPointer<OverlayWindow> m_overlay;
    CaptureToolState m_state;
    QPointer<platform::OverrideRedirectWindow> m_toolbar;
    QPointer<CaptureToolbar> m_toolbarView;
    QRectF m_lastSelectionScreenRect;
};

} // namespace tavrix
