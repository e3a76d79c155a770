#pragma once

#include "DAVev/Lifecycle/InteractionLifecycle.h"
#include "DAVev/UI/WindowFade.h"

#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QRect>

#include <deque>
#include <memory>
#include <optional>

namespace tavrix::platform {
class OverrideRedirectWindow;
class Scheduler;
class Screens;
} // namespace tavrix::platform

namespace tavrix {

class ToastView;

// Short confirmations and failure notices: a dark capsule low in the middle of the screen
// under the pointer that fades in, stays and fades out. A confirmation stays 1.3 s and a new
// toast replaces it at once. A failure notice (the warning symbol) stays as long as its words
// take to read, and what comes meanwhile waits its turn, so that no failure goes unread. Clicks
// pass through it and it never takes focus. It shows over every window, a capture's full-screen
// overlay and bars too: what it says is often why a capture still stands.
class ToastController : public QObject {
    Q_OBJECT
public:
    static constexpr double fadeInDuration = 0.16;
    static constexpr double displayDuration = 1.3;
    static constexpr double fadeOutDuration = 0.22;
    static inline const QString failureSymbol = QStringLiteral("exclamationmark.triangle.fill");

    // How long a failure notice of `text` stays, in seconds: a second to notice it, then three
    // words a second (three Chinese, Japanese or Korean characters make a word); never less
    // than a confirmation.
    static double readingTime(const QString &text);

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
    struct Waiting {
        QString text;
        QString systemImage;
    };

    void present(const QString &text, const QString &systemImage);
    void expire();
    void ensureWindow();
    void place();
    void dismiss();

    platform::Scheduler &m_scheduler;
    platform::Screens &m_screens;
    std::unique_ptr<platform::OverrideRedirectWindow> m_window;
    InteractionLifecycle m_lifecycle{QStringLiteral("hud.toast")};
    int m_transitionGen = 0;
    WindowFade m_fade;
    // The text of the failure notice on screen until it has been up its reading time.
    std::optional<QString> m_unreadFailure;
    std::deque<Waiting> m_waiting;
};

} // namespace tavrix
