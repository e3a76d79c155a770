#pragma once

#include "DAVev/Lifecycle/InteractionLifecycle.h"

#include <QImage>
#include <QObject>
#include <QPointer>

#include <functional>
#include <optional>

namespace tavrix {

class ThumbView;

namespace platform {
class FloatingWindow;
class Scheduler;
class Screens;
} // namespace platform

// The small picture of a saved or sent capture in the bottom-right corner of the main screen,
// for a few seconds: a click re-opens the capture, the context menu re-opens it or runs the
// caller's second item. One at a time; it never takes the focus. Main thread only.
class ThumbnailController : public QObject {
    Q_OBJECT
public:
    static constexpr double width = 200;
    static constexpr double inset = 20;
    static constexpr double shortLife = 5;
    static constexpr double heldLife = 90;

    struct Presentation {
        QImage image;
        std::function<void()> onReopen = [] {};
        std::function<void()> onDiscard = [] {};
        std::function<void()> onExpire = [] {};
        bool holdUntilAction = false;
        std::optional<QString> hint;
        QString deleteMenuTitle;
    };

    ThumbnailController(platform::Scheduler &scheduler, const platform::Screens &screens, QObject *parent = nullptr);
    ~ThumbnailController() override;

    void present(Presentation presentation);
    void dismiss();

    // 200 points wide, the image's aspect held to 60 … 150 points high.
    static QSizeF sizeFor(const QSize &pixels);

    const InteractionLifecycle &lifecycle() const { return m_lifecycle; }
    platform::FloatingWindow *window() const;
    ThumbView *view() const;

private:
    void place(const QSize &size);
    void armTimer(std::uint64_t token, double interval, const std::function<void()> &onExpire);
    void cancelTimer();
    void teardownWindow();

    platform::Scheduler &m_scheduler;
    const platform::Screens &m_screens;
    InteractionLifecycle m_lifecycle{QStringLiteral("capture.thumbnail")};
    QPointer<platform::FloatingWindow> m_window;
    QPointer<ThumbView> m_view;
    std::optional<InteractionLifecycle::ResourceID> m_timerResource;
    std::function<void()> m_armTimer;
};

} // namespace tavrix
