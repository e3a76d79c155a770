#pragma once

#include "DAVev/Clipboard/ClipboardHistoryModel.h"
#include "DAVev/Panel/ToolPanelHost.h"
#include "Platform/Runtime/SerialQueue.h"

#include <QObject>

#include <functional>
#include <memory>

namespace tavrix {

class ClipboardController;
class ClipboardHistoryView;
class ClipThumbnails;
class ThemeStore;

// The clipboard history's floating panel: browsed, filtered and walked with the keyboard;
// Return or a click puts the chosen record back on the clipboard and closes the panel,
// giving focus back. It never pastes: the user does. Main thread only.
class ClipboardHistoryPanelController : public QObject {
    Q_OBJECT
public:
    static constexpr QSizeF baseSize{440, 544};
    static constexpr double cornerRadius = 16;

    struct Services {
        platform::Scheduler &scheduler;
        platform::Screens &screens;
        ToolPanelHost::RememberFocus rememberFocus;
        // Shows a short message with a symbol (the toast).
        std::function<void(const QString &text, const QString &symbol)> notify;
        platform::SerialQueue::Mode queueMode = platform::SerialQueue::Mode::threaded;
    };

    ClipboardHistoryPanelController(ClipboardController &clipboard, ThemeStore &themeStore, Services services, QObject *parent = nullptr);
    ~ClipboardHistoryPanelController() override;

    void show();
    void hide(bool restoreFocus);
    void toggle();
    bool isVisible() const { return m_host.isVisible(); }

    ClipboardHistoryModel &model() { return m_model; }
    const InteractionLifecycle &interaction() const { return m_host.interaction(); }
    // Nothing before the first show.
    QWidget *window() const { return m_host.window(); }
    ClipboardHistoryView *view() const { return m_view; }

private:
    QWidget *makeView();
    bool handleKey(QKeyEvent &event);
    // By value: choosing reorders the list the record came from.
    void choose(ClipboardItem item);

    ClipboardController &m_clipboard;
    Services m_services;
    ClipboardHistoryModel m_model;
    std::unique_ptr<ClipThumbnails> m_thumbnails;
    ClipboardHistoryView *m_view = nullptr; // owned by the host's window
    ToolPanelHost m_host;
};

} // namespace tavrix
