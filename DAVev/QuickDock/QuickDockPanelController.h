#pragma once

#include "DAVev/Lifecycle/InteractionLifecycle.h"
#include "DAVev/QuickDock/QuickDockGrid.h"
#include "DAVev/QuickDock/QuickDockKind.h"
#include "DAVev/QuickDock/QuickDockStore.h"

#include <QObject>

#include <functional>
#include <memory>

namespace tavrix::platform {
class Scheduler;
class Screens;
} // namespace tavrix::platform

namespace tavrix {

class KeyablePanelWindow;
class Launcher;
class PanelTransition;
class QuickDockPanelView;
class ScaledPanelChrome;
class ThemeStore;

// Owns one quick dock: its store and its floating panel, made on first show and kept. Showing
// centres the panel on the screen under the pointer and pops it in; Escape, an opened item
// or the shell hide it again, giving focus back to the application that had it unless an item
// was opened.
class QuickDockPanelController : public QObject {
    Q_OBJECT
public:
    // Called as the panel appears; returns the step that gives focus back to the application
    // in front at that moment (empty: nothing to give back).
    using RememberFocus = std::function<std::function<void()>()>;
    // The paths the user chose to add (the open dialog).
    using Chooser = std::function<QStringList(QuickDockKind, QWidget *parent)>;

    struct Services {
        Launcher &launcher;
        platform::Scheduler &scheduler;
        platform::Screens &screens;
        QuickDockGrid::FaceProvider faces;
        RememberFocus rememberFocus;
        Chooser chooser;
    };

    static constexpr QSizeF baseSize{512, 476};

    QuickDockPanelController(ThemeStore &themeStore, QuickDockKind kind, Services services, QObject *parent = nullptr);
    ~QuickDockPanelController() override;

    void show();
    void hide(bool restoreFocus);
    void toggle();
    bool isVisible() const;

    QuickDockKind kind() const { return m_kind; }
    QuickDockStore &store() { return m_store; }
    const InteractionLifecycle &interaction() const { return m_interaction; }
    // Nothing before the first show.
    QWidget *window() const;
    QuickDockPanelView *view() const { return m_view; }

    static QString interactionId(QuickDockKind kind);

private:
    void buildWindow();
    void addChosen();
    void watchEscape();

    ThemeStore &m_themeStore;
    QuickDockKind m_kind;
    Services m_services;
    QuickDockStore m_store;
    std::unique_ptr<ScaledPanelChrome> m_chrome;
    std::unique_ptr<PanelTransition> m_transition;
    std::unique_ptr<KeyablePanelWindow> m_panel;
    QuickDockPanelView *m_view = nullptr;
    InteractionLifecycle m_interaction;
    std::function<void()> m_focusRestore;
};

} // namespace tavrix
