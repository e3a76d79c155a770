#pragma once

#include "DAVev/Lifecycle/InteractionLifecycle.h"
#include "DAVev/Screenshot/CaptureFile.h"
#include "DAVev/Screenshot/CaptureToolState.h"
#include "DAVev/Screenshot/ScreenCapture.h"
#include "DAVev/Screenshot/ThumbnailController.h"
#include "Platform/Files/SaveState.h"
#include "Platform/Runtime/SerialQueue.h"

#include <QObject>
#include <QPointer>
#include <QRectF>

#include <functional>
#include <memory>
#include <optional>

namespace tavrix {

class AirDropService;
class AnnotationWindow;
class CaptureToolbar;
class InlineCaptureView;
class OverlayWindow;

namespace platform {
class OverrideRedirectWindow;
class Pasteboard;
class Scheduler;
class ScreenGrabber;
class WindowSystem;
class Workspace;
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
        platform::Pasteboard &pasteboard;
        platform::Workspace &workspace;
        AirDropService &airDrop;
        // Shows a toast: the localised text and the symbol's name.
        std::function<void(const QString &, const QString &)> toast;
        platform::SerialQueue::Mode fileQueueMode = platform::SerialQueue::Mode::threaded;
    };

    // What the application does with a capture that leaves the session for another tool.
    struct Hooks {
        // The selection without annotations, once the session has closed.
        std::function<void(const QImage &)> onRecognize;
    };

    explicit CaptureSession(Services services, Hooks hooks = {}, QObject *parent = nullptr);
    ~CaptureSession() override;

    void begin();
    // Opens an image (a saved capture, a long capture's page) straight into editing, in an
    // ordinary window. `savedURL` stays, so a re-edit saves over the same file.
    void reopen(const QImage &image);
    // True when the key was taken.
    bool handleEscape();
    // A quit asks nothing of a capture being annotated: one with annotations is written to the
    // Desktop under a new name, as Save puts it. Where it could not be, `quitState` fails with
    // the reason, for the save rule's note to name it.
    void keepForQuit();
    platform::SaveState &quitState() { return m_quitState; }
    bool isActive() const { return m_lifecycle.isActive(); }

    const InteractionLifecycle &lifecycle() const { return m_lifecycle; }
    InlineCaptureView *view() const;
    OverlayWindow *overlay() const;
    const QRectF &lastSelectionScreenRect() const { return m_lastSelectionScreenRect; }
    CaptureToolState &state() { return m_state; }
    ThumbnailController &thumbnail() { return m_thumbnail; }
    AnnotationWindow *annotationWindow() const;
    // The file the current capture was last written to; survives the session's end.
    const std::optional<QString> &savedURL() const { return m_savedURL; }

    // Called with the selection (global y-up points), after the session has closed, when the
    // user turns the capture into a long capture.
    std::function<void(const QRectF &)> onStartLong = [](const QRectF &) {};
    // The toolbar's window, while the capture is editing.
    platform::OverrideRedirectWindow *toolbar() const;
    CaptureToolbar *toolbarView() const;

    // Where the toolbar of `size` goes for the region `rect`, in global y-up points: 10 below
    // it, else 10 above, kept 4 inside `visible` (the upper bounds win). Not rounded.
    static QPointF toolbarOrigin(const QRectF &rect, const QSizeF &size, const QRectF &visible);
    // An image of `pixels` shown one point per pixel, shrunk to 80 % of `visible`, never enlarged.
    static QSizeF cappedSize(const QSize &pixels, const QSizeF &visible);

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
    void wireActions();

    void copy();
    void save();
    void airDrop();
    void ocr();
    void startLong();
    // Runs the action's common start: logs it and asks the canvas for its image; without one
    // the session closes and nothing comes back.
    std::optional<QImage> actionImage(const QString &name, bool annotated);
    struct Persisted {
        QByteArray png;
        CaptureFile::Result result;
    };
    // Encodes and writes off the main thread (over `savedURL`, else a new Desktop file), then
    // hands the outcome back; `savedURL` follows only for the capture of the latest begin().
    void persist(const QImage &image, std::function<void(const Persisted &)> done);
    void reportSaveFailure(const QString &reason);
    void presentThumbnail(const QImage &image, const std::optional<QString> &undoable, bool held);
    void discard(const QString &path);
    void sendByAirDrop(const QVariant &item, const QString &temporaryFolder);

    Services m_services;
    Hooks m_hooks;
    InteractionLifecycle m_lifecycle{QStringLiteral("capture.screenshot")};
    std::shared_ptr<bool> m_captureCancelled;
    std::optional<unsigned long> m_focusAtBegin;
    QPointer<InlineCaptureView> m_view;
    QPointer<OverlayWindow> m_overlay;
    CaptureToolState m_state;
    QPointer<platform::OverrideRedirectWindow> m_toolbar;
    QPointer<CaptureToolbar> m_toolbarView;
    QRectF m_lastSelectionScreenRect;
    QPointer<AnnotationWindow> m_annotationWindow;
    ThumbnailController m_thumbnail;
    std::optional<QString> m_savedURL;
    // Moves at each begin(): a write that returns later no longer speaks for the capture.
    std::uint64_t m_generation = 0;
    bool m_savePending = false;
    platform::SaveState m_quitState{QStringLiteral("the annotated screenshot")};
    platform::SerialQueue m_files;
};

} // namespace tavrix
