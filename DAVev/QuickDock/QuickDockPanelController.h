#pragma once

#include "DAVev/Panel/ToolPanelHost.h"
#include "DAVev/QuickDock/QuickDockGrid.h"
#include "DAVev/QuickDock/QuickDockKind.h"
#include "DAVev/QuickDock/QuickDockStore.h"

#include <QObject>

#include <functional>

namespace tavrix::platform {
class Scheduler;
class Screens;
} // namespace tavrix::platform

namespace tavrix {

class Launcher;
class QuickDockPanelView;
class ThemeStore;

// Owns one quick dock: its store and its floating panel, made on first show and kept. Showing
// centres the panel on the screen under the pointer and pops it in; Escape, an opened item
// or the shell hide it again, giving focus back to the application that had it unless an item
// was opened.
class QuickDockPanelController : public QObject {
    Q_OBJECT
public:
    using RememberFocus = ToolPanelHost::RememberFocus;
    // The paths the user chose to add (the open dialog).
    using Chooser = std::function<QStringList(QuickDockKind, QWidget *parent)>;

    struct Services {
        Launcher &launcher;
        platform::Scheduler &scheduler;
        platform::Screens &screens;
        QuickDockGrid::FaceProvider faces;
        RememberFocus rememberFocus;
        Chooser chooser;
        // Says what went wrong: a text and a symbol.
        std::function<void(const QString &text, const QString &symbol)> toast = {};
    };

    static constexpr QSizeF baseSize{512, 476};

    QuickDockPanelController(ThemeStore &themeStore, QuickDockKind kind, Services services, QObject *parent = nullptr);

    void show();
    void hide(bool restoreFocus);
    void toggle();
    bool isVisible() const { return m_host.isVisible(); }

    QuickDockKind kind() const { return m_kind; }
    QuickDockStore &store() { return m_store; }
    const InteractionLifecycle &interaction() const { return m_host.interaction(); }
    // Nothing before the first show.
    QWidget *window() const { return m_host.window(); }
    QuickDockPanelView *view() const { return m_view; }

    static QString interactionId(QuickDockKind kind);

private:
    QWidget *makeView();
    void addChosen();

    QuickDockKind m_kind;
    Services m_services;
    QuickDockStore m_store;
    QuickDockPanelView *m_view = nullptr; // owned by the host's window
    ToolPanelHost m_host;
};

} // namespace tavrix
