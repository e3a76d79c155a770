#pragma once

#include "DAVev/Lifecycle/InteractionLifecycle.h"

#include <QObject>
#include <QPointer>
#include <QWindow>
#include <QSize>
#include <QSizeF>

#include <array>

#include <functional>
#include <memory>
#include <optional>

class QKeyEvent;
class QWidget;

namespace tavrix::platform {
class Scheduler;
class Screens;
} // namespace tavrix::platform

namespace tavrix {

class KeyablePanelWindow;
class PanelCardView;
class PanelTransition;
class ScaledPanelChrome;
class ThemeStore;

// The floating window of one tool panel and the sequence every tool panel runs around it: a
// show begins the interaction, remembers the application in front, centres the window on the
// screen under the pointer and pops the card in; a hide ends the interaction, fades the card
// and orders the window out 0.24 s later, then gives focus back when asked to. A show within
// the fade keeps the window up and gives no focus back; of two hides only the later acts.
// While the panel is shown a key monitor hands keys to the panel and closes it on Escape. A
// change of language makes the content anew.
// Main thread only.
class ToolPanelHost : public QObject {
    Q_OBJECT
public:
    // Called as the panel appears; returns the step that gives focus back to the application
    // in front at that moment (empty: nothing to give back).
    using RememberFocus = std::function<std::function<void()>()>;
    // A key pressed while the panel is shown, Escape excepted; true takes the key.
    using KeyHandler = std::function<bool(QKeyEvent &)>;
    // Escape while the panel is shown; true takes the key. The default hides with focus return.
    using EscapeHandler = std::function<bool()>;

    // Whose Escape it is while a text field of the panel has the keyboard focus.
    enum class EscapeInTextField {
        closesPanel, // the panel's Escape, as anywhere else in it
        toField,     // the field's own (a search field clearing itself, say)
    };

    struct Options {
        QString interactionId;
        QSizeF baseSize;
        double cornerRadius = 18;
        // With a size the card draws the content on glass; without one the content glasses itself.
        std::optional<QSize> glassSize;
        EscapeInTextField escapeInTextField = EscapeInTextField::closesPanel;
        // Escape is the panel's also while a dialog the panel opened is up (it closes with it).
        bool escapeOverOwnDialogs = false;
    };

    struct Services {
        platform::Scheduler &scheduler;
        platform::Screens &screens;
        RememberFocus rememberFocus;
    };

    // `makeContent` builds the card's content on the first show; the card owns it.
    ToolPanelHost(ThemeStore &themeStore, Options options, Services services, std::function<QWidget *()> makeContent,
                  QObject *parent = nullptr);
    ~ToolPanelHost() override;

    void setKeyHandler(KeyHandler handler) { m_keyHandler = std::move(handler); }
    void setEscapeHandler(EscapeHandler handler) { m_escapeHandler = std::move(handler); }

    void show();
    void hide(bool restoreFocus);
    void toggle();
    bool isVisible() const;
    // Takes the window off the screen at once, without a fade; the interaction goes on.
    void stepAside();
    // Puts a window that stepped aside back on the screen, in front and with the keyboard.
    void comeBack();

    // Nothing before the first show.
    QWidget *window() const;
    PanelCardView *card() const { return m_card; }
    ScaledPanelChrome &chrome() const { return *m_chrome; }
    // Resources tracked here (timers of a shown panel) are undone by the next hide.
    InteractionLifecycle &interaction() { return m_interaction; }
    const InteractionLifecycle &interaction() const { return m_interaction; }

    // Whether the focused widget is a text field of `window`.
    static bool textFieldFocused(const QWidget *window);

private:
    void buildWindow();
    PanelCardView *makeCard();
    void followLanguage();
    void followFocus(QWindow *now);
    void watchFocusedWindow(QWindow *window);
    void takeKeyboardBack();
    void renewStaleContent();
    void watchKeys();
    bool handleKey(QKeyEvent &event);

    ThemeStore &m_themeStore;
    Options m_options;
    Services m_services;
    std::function<QWidget *()> m_makeContent;
    std::unique_ptr<ScaledPanelChrome> m_chrome;
    std::unique_ptr<PanelTransition> m_transition;
    std::unique_ptr<KeyablePanelWindow> m_window;
    PanelCardView *m_card = nullptr; // owned by the window
    QPointer<QWindow> m_focusWindow;
    // The keyboard was last with a window of the application other than the panel.
    bool m_focusElsewhereInApp = false;
    // That window going: X11 grabs and destroyed windows leave Qt's focus without a word.
    std::array<QMetaObject::Connection, 2> m_focusedWindowGoes;
    // The language changed since the content was made.
    bool m_contentStale = false;
    InteractionLifecycle m_interaction;
    KeyHandler m_keyHandler;
    EscapeHandler m_escapeHandler;
    // Kept until a hide gives focus back or a show remembers anew, so that of two quick hides
    // the later one still has it.
    std::function<void()> m_focusRestore;
};

} // namespace tavrix
