#pragma once

#include "DAVev/Favorites/FavoriteRow.h"

#include <QMenu>
#include <QPointer>
#include <QSize>
#include <QWidget>

#include <optional>

class QDialog;
class QLineEdit;
class QMessageBox;
class QHBoxLayout;
class QStackedLayout;

namespace tavrix {

class FavoritesList;
class FavoritesPanelModel;
class FavoritesStore;
class PanelLabel;
class PanelTween;

namespace favorites {
class HeaderIconButton;
}

// The favourites panel's content: title and counts with a clear-all button, the search, the
// group tabs and the list (pinned first, newest first), or an empty state. Clearing, renaming
// and deleting a group are confirmed in window-modal dialogs. Main thread only.
class FavoritesPanelView : public QWidget {
    Q_OBJECT
public:
    static constexpr QSize contentSize{470, 600};

    FavoritesPanelView(FavoritesStore &store, FavoritesPanelModel &model, FavoriteRow::Services services,
                       std::function<void()> onClose, QWidget *parent = nullptr);
    ~FavoritesPanelView() override;

    // The tabs after the all-favourites tab: "" then the store's groups, each only with favourites.
    static QStringList groupKeys(const QList<Favorite> &favorites, const QStringList &groups);
    // Filtered by group and query, pinned first, newer first, ties in the store's order.
    static QList<Favorite> displayedItems(const QList<Favorite> &favorites, const std::optional<QString> &group, const QString &search);

    std::optional<QString> effectiveSelection() const;
    const std::optional<QString> &selectedGroup() const { return m_selectedGroup; }
    void selectGroup(const std::optional<QString> &group);
    QString subtitleText() const;
    QStringList tabTitles() const;
    QList<QWidget *> tabs() const { return m_tabs; }
    QLineEdit &searchField() const { return *m_search; }
    FavoritesList &list() const { return *m_list; }
    QWidget &emptyState() const { return *m_empty; }
    favorites::HeaderIconButton &clearButton() const { return *m_clear; }
    QDialog *renameDialog() const;
    QLineEdit *renameField() const { return m_renameField; }

    void appear();
    void confirmClearAll();
    void askRename(const QString &group);
    void askDelete(const QString &group);
    // Dialogs, menus and popovers go with the panel.
    void closeTransient();
    // A group tab's menu, while it is up.
    QMenu *tabMenu() const { return m_tabMenu; }

private:
    QWidget *makeHeader();
    QWidget *makeSearchBar();
    QWidget *makeTabBar();
    QWidget *makeEmptyState();
    QWidget *makeTab(const QString &title, const std::optional<QString> &key);
    void refresh();
    void rebuildTabs();
    void showTabMenu(const QString &group, const QPoint &at);

    FavoritesStore &m_store;
    FavoritesPanelModel &m_model;
    FavoriteRow::Services m_services;
    std::function<void()> m_onClose;
    std::optional<QString> m_selectedGroup;
    PanelLabel *m_counts = nullptr;
    favorites::HeaderIconButton *m_clear = nullptr;
    QLineEdit *m_search = nullptr;
    QWidget *m_tabBar = nullptr;
    QHBoxLayout *m_tabRow = nullptr;
    QList<QWidget *> m_tabs;
    PanelTween *m_tabTween;
    FavoritesList *m_list = nullptr;
    QWidget *m_empty = nullptr;
    QStackedLayout *m_body = nullptr;
    QPointer<QMessageBox> m_clearConfirm;
    QPointer<QDialog> m_rename;
    QLineEdit *m_renameField = nullptr;
    QPointer<QMessageBox> m_deleteConfirm;
    QPointer<QMenu> m_tabMenu;
};

} // namespace tavrix
