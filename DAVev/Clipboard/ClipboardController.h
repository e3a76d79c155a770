#pragma once

#include "DAVev/Clipboard/ClipboardItem.h"
#include "Platform/Runtime/SerialQueue.h"
#include "Platform/Runtime/TimerHandle.h"

#include <QObject>

#include <functional>
#include <memory>
#include <optional>

namespace tavrix::platform {
class ActiveApplicationWatcher;
class KeystrokePoster;
class Pasteboard;
class Preferences;
class Scheduler;
} // namespace tavrix::platform

namespace tavrix {

class ClipboardStore;
class ClipboardWatcher;

// The clipboard feature's entry: owns the history and the watcher, keeps the monitoring
// switch, writes chosen records back, pastes on request, and offers a concealed copy that
// clears itself after 30 s (or at quit) unless something else was copied since. The
// application's own writes are never recorded. Main thread only.
class ClipboardController : public QObject {
    Q_OBJECT
public:
    static inline const QString monitoringKey = QStringLiteral("tv.clipboard.monitoring");
    static inline const QString concealedType = QStringLiteral("org.nspasteboard.ConcealedType");
    static constexpr double pasteDelay = 0.12;
    static constexpr double ephemeralLifetime = 30;
    // How long a paste waits for another application to come to the front.
    static constexpr double pasteFocusWait = 1;

    struct Services {
        platform::Pasteboard &pasteboard;
        platform::Preferences &defaults;
        platform::Scheduler &scheduler;
        platform::KeystrokePoster &keystrokes;
        platform::ActiveApplicationWatcher &activeApplications;
        // Whether a window of this application is active; by default Qt's active window.
        std::function<bool()> ownWindowActive = {};
        platform::SerialQueue::Mode queueMode = platform::SerialQueue::Mode::threaded;
    };

    ClipboardController(int unpinnedLimit, Services services, QObject *parent = nullptr);
    ~ClipboardController() override;

    ClipboardStore &store() const { return *m_store; }
    ClipboardWatcher &watcher() const { return *m_watcher; }
    bool isMonitoring() const { return m_monitoring; }

    void start();
    void setMonitoringEnabled(bool on);
    // False when the record could not be written (its blob is missing or unreadable): then
    // nothing is promoted or pasted.
    bool choose(const ClipboardItem &item, bool paste);
    // Cleared `lifetime` seconds later unless something else was copied since.
    void copyEphemeral(const QString &text, double lifetime = ephemeralLifetime);

signals:
    void monitoringChanged(bool on);

private:
    struct Ephemeral {
        platform::TimerHandle timer;
        int changeCount;
        QString text;
    };

    bool writeBack(const ClipboardItem &item);
    void markOwnWrite();
    void clearEphemeralIfUnchanged();
    void pasteIntoOtherApplication();

    Services m_services;
    std::unique_ptr<ClipboardStore> m_store;
    std::unique_ptr<ClipboardWatcher> m_watcher;
    bool m_monitoring;
    std::optional<Ephemeral> m_ephemeral;
    QMetaObject::Connection m_pasteWait;
    platform::TimerHandle m_pasteWaitTimeout;
};

} // namespace tavrix
