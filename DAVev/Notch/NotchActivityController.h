#pragma once

#include "DAVev/Lifecycle/InteractionLifecycle.h"
#include "DAVev/Notch/NotchPanel.h"
#include "DAVev/Notch/NotchRecordingView.h"
#include "Platform/Desktop/Screens.h"
#include "Platform/Runtime/TimerHandle.h"

#include <QObject>
#include <QPointer>
#include <QRectF>
#include <QSizeF>

#include <cstdint>
#include <functional>
#include <optional>

namespace tavrix {

namespace platform {
class Scheduler;
}

class PanelTween;
class RecordSession;

// Shows a countdown and a recording whose controls the notch hosts in a small black tab at the
// top centre of the primary screen, which opens downwards into the controls while the pointer
// rests on it. Made once at start with the recording session, its model. Main thread only.
class NotchActivityController : public QObject {
    Q_OBJECT
public:
    struct Services {
        platform::Scheduler &scheduler;
        const platform::Screens &screens;
        // Read at each show.
        std::function<bool()> reduceMotion;
    };

    static constexpr double hoverDelay = 0.15;
    static constexpr double resizeDuration = 0.34;

    NotchActivityController(RecordSession &session, Services services, QObject *parent = nullptr);
    ~NotchActivityController() override;

    // The panel's X window while it is shown.
    std::optional<std::uint32_t> activeWindowNumber() const;

    // The pointer entered (true) or left the panel.
    void hover(bool inside);
    // The view's cancel: the countdown, else the take, else the selection.
    void cancel();

    const InteractionLifecycle &lifecycle() const { return m_lifecycle; }
    NotchPanel *panel() const { return m_window; }
    NotchRecordingView *view() const { return m_view; }
    bool isExpanded() const { return m_expanded; }
    QSizeF collapsedSize() const { return m_collapsedSize; }
    QSizeF expandedSize() const { return m_expandedSize; }

private:
    void visibilityChanged();
    void show();
    void setExpanded(bool expanded);
    void place(double animatedHeight);
    void followRegion();
    void teardownWindow();

    RecordSession &m_session;
    Services m_services;
    QPointer<NotchPanel> m_window;
    QPointer<NotchRecordingView> m_view;
    platform::TimerHandle m_hoverWork;
    InteractionLifecycle m_lifecycle{QStringLiteral("record.notch")};
    bool m_expanded = false;
    NotchRecordingView::Layout m_layout;
    QSizeF m_collapsedSize;
    QSizeF m_expandedSize;
    std::optional<platform::Screens::Screen> m_activeScreen;
    bool m_visible = false;
    PanelTween *m_resize;
    QRectF m_placedRegion;
    bool m_saidOverRegion = false;
};

} // namespace tavrix
