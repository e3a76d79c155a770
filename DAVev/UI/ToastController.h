#pragma once

#include "DAVev/Lifecycle/InteractionLifecycle.h"
#include "DAVev/UI/WindowFade.h"

#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QRect>

#include <memory>

namespace tavrix::platform {
class OverrideRedirectWindow;
class Scheduler;
class Screens;
} // namespace tavrix::platform

namespace tavrix {

class ToastView;

// Short confirmations and failure notices: a dark capsule low in the middle of the screen
// under the pointer that fades in, stays 1.3 s and fades out. A new toast replaces the
// current one at once. Clicks pass through it and it never takes focus. It shows over every
// window, a capture's full-screen overlay and bars too: what it says is often why a capture
// still stands.
class ToastController : public QObject {
    Q_OBJECT
public:
    static constexpr double fadeInDuration = 0.16;
    static constexpr double displayDuration = 1.3;
    static constexpr double fadeOutDuration = 0.22;

    ToastController(platform::Scheduler &scheduler, platform::Screens &screens, QObject *parent = nullptr);
    ~ToastController() override;

    // `text` is shown as given (already localised); `systemImage` names a symbol.
    void show(const QString &text, const QString &systemImage);

    // For inspection: the toast window once made, and its current face.
    platform::OverrideRedirectWindow *window() const { return m_window.get(); }
    ToastView *view() const;
    const InteractionLifecycle &lifecycle() const { return m_lifecycle; }

    // Where a window of `size` goes in `area`, the visible frame under the pointer: centred
    // across, its lower edge a fifth of the way up. Other small displays low on the screen
    // follow the same rule.
    static QPoint position(const QRect &area, const QSize &size);

private:
    void ensureWindow();
    void place();
    void dismiss();

    platform::Scheduler &m_scheduler;
    platform::Screens &m_screens;
    std::unique_ptr<platform::OverrideRedirectWindow> m_window;
    InteractionLifecycle m_lifecycle{QStringLiteral("hud.toast")};
    int m_transitionGen = 0;
    WindowFade m_fade;
};

} // namespace tavrix
