#pragma once

#include "DAVev/Favorites/FavoriteRow.h"
#include "DAVev/Favorites/FavoritesPanelModel.h"
#include "DAVev/Panel/ToolPanelController.h"

#include <functional>

namespace tavrix {

namespace platform {
class Pasteboard;
}

class FaviconStore;
class FavoritesPanelView;
class FavoritesStore;
class Launcher;
class ThemeStore;

// The favourites panel: every favourite by group tab, searched as the user types. A click opens
// a web address in the browser and hides the panel; Escape hides it and runs `onUserClose`
// (back to the capture panel). It gives no focus back. Main thread only.
class FavoritesPanelController : public ToolPanelController {
    Q_OBJECT
public:
    static constexpr QSizeF baseSize{470, 600};
    static constexpr double cornerRadius = 18;

    struct Services {
        platform::Scheduler &scheduler;
        platform::Screens &screens;
        platform::Pasteboard &pasteboard;
        Launcher &launcher;
        FavoriteRow::IconSource icons;
        std::function<void(const QString &text, const QString &symbol)> toast;
    };

    FavoritesPanelController(FavoritesStore &store, ThemeStore &themeStore, Services services, QObject *parent = nullptr);
    ~FavoritesPanelController() override;

    void show() override;
    // The panel never gives focus back, whatever the caller asks.
    void hide(bool restoreFocus = false) override;

    FavoritesPanelModel &model() { return m_model; }
    // Nothing before the first show.
    FavoritesPanelView *view() const { return m_view; }
    // Site icons from the store, each handed over on the main thread.
    static FavoriteRow::IconSource iconsFrom(FaviconStore &favicons);

    std::function<void()> onUserClose;

private:
    QWidget *makeView() override;
    void open(const QString &url);
    void closeByUser();

    FavoritesStore &m_store;
    Services m_services;
    FavoritesPanelModel m_model;
    FavoritesPanelView *m_view = nullptr; // owned by the host's window
};

} // namespace tavrix
