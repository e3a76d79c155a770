#pragma once

#include "DAVev/Lifecycle/InteractionLifecycle.h"
#include "DAVev/Screenshot/ColorInfo.h"
#include "DAVev/UI/WindowFade.h"
#include "Platform/Capture/ColorSampler.h"

#include <QColor>
#include <QObject>

#include <memory>
#include <optional>

namespace tavrix::platform {
class FloatingWindow;
class Pasteboard;
class Scheduler;
class Screens;
} // namespace tavrix::platform

namespace tavrix {

class ColorHUD;
class ToastController;

// Picks the colour of one pixel of the screen, puts its hex form on the clipboard and shows
// the result display low on the screen, where each form can be copied again. The display goes
// after 8 s (counted again from each copy), on a press in another application, on Escape or
// on the next pick. Between picks nothing of it runs: no timer, monitor or grab.
// Main thread only.
class ColorPickerController : public QObject {
    Q_OBJECT
public:
    struct Services {
        platform::ColorSampler &sampler;
        platform::Pasteboard &pasteboard;
        platform::Scheduler &scheduler;
        platform::Screens &screens;
        ToastController &toast;
    };

    static constexpr double fadeInDuration = 0.16;
    static constexpr double fadeOutDuration = 0.18;
    static constexpr double displayDuration = 8.0;
    static QColor accent();

    explicit ColorPickerController(Services services, QObject *parent = nullptr);
    ~ColorPickerController() override;

    void pick();

    // For inspection: the display's window once made, and its face while one is shown.
    platform::FloatingWindow *window() const { return m_window.get(); }
    ColorHUD *hud() const;
    const InteractionLifecycle &sampleLifecycle() const { return m_sampleLifecycle; }
    const InteractionLifecycle &hudLifecycle() const { return m_hudLifecycle; }

private:
    void answer(std::uint64_t token, const platform::ColorSample &sample);
    void handle(const QColor &colour);
    void fail(const QString &message);
    void showHUD(const ColorInfo &info);
    void ensureWindow();
    void installMonitors();
    void copy(const QString &value);
    void scheduleFallback();
    // `atOnce` orders a display still on screen out without its fade: a still of the screen
    // must not catch it.
    void dismiss(bool atOnce = false);

    Services m_services;
    std::unique_ptr<platform::FloatingWindow> m_window;
    InteractionLifecycle m_sampleLifecycle{QStringLiteral("color.sampler")};
    InteractionLifecycle m_hudLifecycle{QStringLiteral("color.hud")};
    std::optional<InteractionLifecycle::ResourceID> m_fallbackResource;
    int m_transitionGen = 0;
    WindowFade m_fade;
};

} // namespace tavrix
