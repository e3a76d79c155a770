#pragma once

#include "DAVev/Favorites/BookmarkBrowser.h"
#include "DAVev/Favorites/FavoritesSync.h"

#include <QMessageBox>
#include <QPointer>
#include <QSize>
#include <QWidget>

#include <functional>
#include <optional>

class QAbstractButton;

namespace tavrix {

namespace platform {
class Scheduler;
}

class BookmarkCaptureForm;
class BookmarkCaptureModel;
class FavoritesStore;

namespace favorites {
class PopoverMenu;
}

// The capture panel's content: the pink badge and titles, the sync, import and favourites
// buttons, then the form. Sync and import are chosen from pop-over menus; a one-sided sync is
// confirmed first. Every action goes to a callback. Main thread only.
class BookmarkCaptureView : public QWidget {
    Q_OBJECT
public:
    static constexpr QSize contentSize{460, 330};

    struct Callbacks {
        std::function<void()> onSave;
        std::function<void()> onClose;
        std::function<void()> onShowFavorites;
        std::function<void(BookmarkBrowser)> onImport;
        std::function<void(FavoritesSync::Mode)> onSync;
    };

    BookmarkCaptureView(BookmarkCaptureModel &model, FavoritesStore &store, platform::Scheduler &scheduler, Callbacks callbacks,
                        QWidget *parent = nullptr);

    BookmarkCaptureForm &form() const { return *m_form; }
    QAbstractButton &syncButton() const { return *m_syncButton; }
    QAbstractButton &importButton() const { return *m_importButton; }
    QAbstractButton &favoritesButton() const { return *m_favoritesButton; }
    favorites::PopoverMenu *syncMenu() const { return m_syncMenu; }
    favorites::PopoverMenu *importMenu() const { return m_importMenu; }
    QMessageBox *syncConfirm() const { return m_confirm; }

    // The address field takes the keys one turn later.
    void appear();
    void openSyncMenu();
    void openImportMenu();
    // Menus and the confirmation go with the panel.
    void closeTransient();

private:
    QWidget *makeHeader();
    QAbstractButton *iconButton(const QString &symbol, const QString &help, std::function<void()> action, QWidget *parent);
    void chooseOneSided(FavoritesSync::Mode mode);
    void raiseConfirm();

    platform::Scheduler &m_scheduler;
    Callbacks m_callbacks;
    BookmarkCaptureForm *m_form;
    QAbstractButton *m_syncButton = nullptr;
    QAbstractButton *m_importButton = nullptr;
    QAbstractButton *m_favoritesButton = nullptr;
    QPointer<favorites::PopoverMenu> m_syncMenu;
    QPointer<favorites::PopoverMenu> m_importMenu;
    QPointer<QMessageBox> m_confirm;
    std::optional<FavoritesSync::Mode> m_pendingSyncMode;
};

} // namespace tavrix
