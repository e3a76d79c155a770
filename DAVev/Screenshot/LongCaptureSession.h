#pragma once

#include "DAVev/Lifecycle/InteractionLifecycle.h"
#include "DAVev/Screenshot/CaptureSpace.h"
#include "DAVev/Screenshot/LongStitcher.h"
#include "Platform/Capture/ScreenGrabber.h"
#include "Platform/Desktop/Screens.h"
#include "Platform/Runtime/TimerHandle.h"

#include <QObject>
#include <QPointer>
#include <QRectF>

#include <functional>
#include <memory>
#include <optional>

namespace tavrix {

class LongCaptureBar;
class LongFrameView;
class OverlayWindow;

namespace platform {
class OverrideRedirectWindow;
class WindowSystem;
} // namespace platform

// A scrolling capture of one screen region: outlines it, shows Cancel and Done, takes a still
// of it four times a second while the user scrolls, and hands the stitched tall image over at
// Done. Made once at start and kept. Main thread only; the stitching runs on its own queue.
class LongCaptureSession : public QObject {
    Q_OBJECT
public:
    struct Services {
        platform::Scheduler &scheduler;
        const platform::Screens &screens;
        platform::WindowSystem &windowSystem; // the RandR monitors
        platform::ScreenGrabber &grabber;
        platform::SerialQueue::Mode stitching = platform::SerialQueue::Mode::threaded;
    };

    explicit LongCaptureSession(Services services, QObject *parent = nullptr);
    ~LongCaptureSession() override;

    // Run after the interaction has ended. Cancelling calls none of them.
    std::function<void(QImage)> onFinish = [](QImage) {};
    std::function<void()> onFailure = [] {};
    // Just before `onFinish` when the image ends early: the page could not be followed past it.
    std::function<void()> onCutShort = [] {};

    // `region` in global y-up points.
    void start(const QRectF &region);
    // True when the key was taken: a capture in progress is cancelled. Refused after Done.
    bool handleEscape();
    bool isActive() const { return m_lifecycle.isActive(); }

    const InteractionLifecycle &lifecycle() const { return m_lifecycle; }
    const QRectF &region() const { return m_region; }
    // The root pixels each still reads, once set up.
    const std::optional<QRect> &stillPixels() const { return m_stillPixels; }
    OverlayWindow *frameWindow() const;
    platform::OverrideRedirectWindow *controlWindow() const;
    LongCaptureBar *controlBar() const;

private:
    friend class LongCaptureStill;
    void beginScrolling(const QRectF &region, std::uint64_t token);
    void showFrame(const QRectF &regionInScreen);
    void showControlBar();
    void setUp(std::uint64_t token);
    void captureTick(std::uint64_t token);
    void stillArrived(std::uint64_t token, platform::ScreenGrab grab);
    void finish();
    void completeFinish(std::uint64_t token);
    void cancel();
    void closeWindows();
    void teardownResources();
    // Global y-up points of the screens in use now.
    CaptureSpace space() const;
    // The root pixels the stills read, on the region's screen as it is now; none once it is gone.
    std::optional<QRect> findStillPixels();
    // The part of the region the stills read: all of it, unless the bar lies over it.
    QRectF stillRegion() const;

    Services m_services;
    std::uint64_t m_token = 0;
    std::optional<platform::Screens::Screen> m_screen;
    QRectF m_region;
    std::optional<QRect> m_stillPixels;
    QPointer<OverlayWindow> m_frameWindow;
    QPointer<platform::OverrideRedirectWindow> m_controlWindow;
    QPointer<LongCaptureBar> m_controlBar;
    platform::TimerHandle m_timer;
    platform::TimerHandle m_setup;
    std::shared_ptr<bool> m_stillCancelled;
    bool m_capturing = false;
    bool m_finishPending = false;
    bool m_finishing = false;
    InteractionLifecycle m_lifecycle{QStringLiteral("capture.long")};
    LongStitcher m_stitcher;
};

} // namespace tavrix
