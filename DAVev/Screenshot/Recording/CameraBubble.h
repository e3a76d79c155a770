#pragma once

#include "DAVev/Screenshot/Recording/CameraBubbleView.h"
#include "DAVev/Screenshot/Recording/RecordSession.h"
#include "Platform/Desktop/OverrideRedirectWindow.h"

#include <QObject>
#include <QPointer>
#include <QRectF>

#include <optional>

namespace tavrix {

namespace platform {
class CameraSource;
class Screens;
} // namespace platform

// The live camera picture in a small rounded window inside the region to be recorded. Until the
// take starts it can be dragged and resized there; locked, clicks pass through it. The camera
// opens at each show and closes at each hide. Regions are global y-up points. Main thread only.
class CameraBubble final : public QObject, public RecordingCameraBubble {
    Q_OBJECT
public:
    struct Services {
        const platform::Screens &screens;
        platform::CameraSource &camera;
    };

    explicit CameraBubble(Services services, QObject *parent = nullptr);
    ~CameraBubble() override;

    // Shown: held in `region` from now on, keeping its place and size. Hidden: a new bubble at
    // the default place and size, and the camera opens.
    void show(const QRectF &region) override;
    // Clicks pass through it and its grip goes, for the rest of this show.
    void lock() override;
    void hide() override;

    platform::OverrideRedirectWindow *window() const { return m_window; }
    CameraBubbleView *view() const { return m_view; }
    // The window's frame in global y-up points.
    QRectF frame() const;

private:
    void create();
    void place(const QRectF &frame);
    void reshape();
    QSize framePixels() const;
    void press(const QPointF &local);
    void drag();
    QPointF pointer() const;

    struct Drag {
        QPointF anchor;
        QRectF startFrame;
        bool resizing = false;
    };

    Services m_services;
    QRectF m_region;
    QPointer<platform::OverrideRedirectWindow> m_window;
    QPointer<CameraBubbleView> m_view;
    std::optional<Drag> m_drag;
};

} // namespace tavrix
