#pragma once

#include "DAVev/Favorites/BookmarkAddResult.h"
#include "DAVev/Favorites/BookmarkBrowser.h"
#include "DAVev/Favorites/BookmarkCaptureModel.h"
#include "DAVev/Favorites/BrowserURLReader.h"
#include "DAVev/Favorites/FavoritesSync.h"
#include "DAVev/Lifecycle/InteractionLifecycle.h"
#include "DAVev/Panel/ToolPanelController.h"
#include "Platform/Application/ActiveApplicationWatcher.h"

#include <functional>
#include <optional>

namespace tavrix {

class BookmarkCaptureView;
class FavoritesStore;
class ThemeStore;

// The capture panel: a small form that opens empty and, a quarter of a second later, takes the
// address and title of the page the supported browser in front was showing (fields the user has
// typed into stay). Return saves into the store, Escape closes, both giving the keyboard back
// to the application noted at show. Import, sync and the favourites go to the callbacks.
// Main thread only.
class BookmarkCapturePanelController : public ToolPanelController {
    Q_OBJECT
public:
    static constexpr QSizeF baseSize{460, 330};
    static constexpr double cornerRadius = 18;
    static constexpr double prefillDelay = 0.25;

    struct Services {
        ToolPanelHost::Services host;
        BrowserURLReader &reader;
        // The application the user was in when the panel was called up.
        std::function<std::optional<platform::ActiveApplication>()> frontmost;
    };

    struct Callbacks {
        std::function<void(BookmarkAddResult)> onResult;
        std::function<void()> onShowFavorites;
        std::function<void(BookmarkBrowser)> onImport;
        std::function<void(FavoritesSync::Mode)> onSync;
    };

    BookmarkCapturePanelController(FavoritesStore &store, ThemeStore &themeStore, Services services, Callbacks callbacks,
                                   QObject *parent = nullptr);
    ~BookmarkCapturePanelController() override;

    void show() override;
    void hide(bool restoreFocus) override;

    BookmarkCaptureModel &model() { return m_model; }
    // Nothing before the first show.
    BookmarkCaptureView *view() const { return m_view; }
    const InteractionLifecycle &prefill() const { return m_prefill; }

private:
    QWidget *makeView() override;
    void commit();
    bool handleKey(QKeyEvent &event);
    void startPrefill(const platform::ActiveApplication &application);
    void readPage(std::uint64_t token, const platform::ActiveApplication &application);
    void finishPrefill(std::uint64_t token, const BrowserURLReader::Result &result);
    bool prefillCurrent(std::uint64_t token) const;
    void setUrlPlaceholder(const QString &key);

    FavoritesStore &m_store;
    Services m_services;
    Callbacks m_callbacks;
    BookmarkCaptureModel m_model;
    InteractionLifecycle m_prefill{QStringLiteral("bookmark.prefill")};
    BookmarkCaptureView *m_view = nullptr; // owned by the host's window
};

} // namespace tavrix
