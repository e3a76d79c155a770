#pragma once

#include "DAVev/Favorites/Favorite.h"
#include "DAVev/Favorites/FavoriteEditPopover.h"
#include "DAVev/Favorites/PopoverMenu.h"

#include <QImage>
#include <QMenu>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

namespace tavrix {

namespace platform {
class Pasteboard;
class Scheduler;
} // namespace platform

class FavoritesStore;
class HoverFade;
class PanelTween;
class PointingCursor;

namespace favorites {
class RowActionButton;
} // namespace favorites

// One favourite in the favourites list: its icon tile (brand logo, site icon or initial), title
// and host, and under the pointer copy, open and a menu. A click opens it; a secondary click
// offers the same actions with the groups to move to. Changes go to the store. Main thread only.
class FavoriteRow : public QWidget {
    Q_OBJECT
public:
    static constexpr int rowHeight = 42;

    // Asks for the site icon of a host; `done` runs once, on the main thread, maybe never.
    using IconSource = std::function<void(const QString &host, std::function<void(std::optional<QImage>)> done)>;

    struct Services {
        FavoritesStore &store;
        platform::Scheduler &scheduler;
        platform::Pasteboard &pasteboard;
        IconSource icons;
        std::function<void(const QString &url)> onOpen;
    };

    FavoriteRow(Favorite fav, bool showsGroup, const Services &services, QWidget *parent = nullptr);
    ~FavoriteRow() override;

    const Favorite &favorite() const { return m_fav; }
    // The stored address's host as written, else the host QUrl gives; none when empty.
    static std::optional<QString> host(const QString &url);
    // The host without one leading "www.", or the whole address without a host.
    static QString displayHost(const QString &url);
    // The brand logo's slug, from the host's second-to-last label.
    static std::optional<QString> brandSlug(const QString &url);
    // The tile's letter: the title's (else the host's) first grapheme upper-cased, "•" for blank.
    static QString initial(const Favorite &fav);

    QString shownTitle() const;
    QString subtitle() const;
    bool showsActions() const;
    bool hasFavicon() const { return !m_favicon.isNull(); }
    QList<favorites::RowActionButton *> actionButtons() const { return m_actions; }
    favorites::PopoverMenu *rowMenu() const { return m_menu; }
    favorites::FavoriteEditPopover *editPopover() const { return m_edit; }
    // The menu of a secondary click, while it is up.
    QMenu *contextMenu() const { return m_contextMenu; }
    // The context menu, built for the row as it is now; the caller owns and shows it.
    QMenu *makeContextMenu();

    void openFavorite();
    void copyAddress();
    void openRowMenu();
    void startEditing();
    // Menus and popovers go with the list.
    void closePopovers();

protected:
    void paintEvent(QPaintEvent *) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void requestFavicon();
    void paintTile(QPainter &painter, const QRectF &tile);
    void updateActions();
    void later(std::function<void(FavoriteRow &)> step);
    void moveTo(const QString &group);

    Favorite m_fav;
    bool m_showsGroup;
    Services m_services;
    std::optional<QString> m_host;
    std::optional<QString> m_brand;
    QImage m_favicon;
    HoverFade *m_hover;
    // The letter giving way to the site icon.
    PanelTween *m_faviconFade;
    std::unique_ptr<PointingCursor> m_cursor;
    QWidget *m_actionBar;
    QList<favorites::RowActionButton *> m_actions;
    QPointer<favorites::PopoverMenu> m_menu;
    QPointer<favorites::FavoriteEditPopover> m_edit;
    QPointer<QMenu> m_contextMenu;
};

} // namespace tavrix
