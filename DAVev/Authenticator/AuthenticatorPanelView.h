#pragma once

#include "DAVev/Authenticator/AddAccountView.h"
#include "DAVev/Authenticator/VaultAccount.h"

#include <QPointer>
#include <QUuid>
#include <QWidget>

#include <functional>
#include <optional>

class QLineEdit;
class QStackedLayout;
class QStackedWidget;
class QVBoxLayout;

namespace tavrix::platform {
class Scheduler;
}

namespace tavrix {

class AuthAccountList;
class AuthenticatorStore;
class EscapeActionRouter;
class PanelLabel;

// The authenticator panel's content: the locked screen, one of the sheets, or the main column
// of header, search, filter tabs and the accounts (or the state that stands for them). It owns
// the panel's Escape: the topmost dialog or sheet closes first, then the panel.
class AuthenticatorPanelView : public QWidget {
    Q_OBJECT
public:
    static constexpr QSize contentSize{384, 532};

    struct Services {
        platform::Scheduler &scheduler;
        std::function<bool()> reduceMotion;
    };
    struct Actions {
        std::function<void()> close;
        std::function<void()> openAccount;
        std::function<void()> retry;
        std::function<void(const QString &)> copy;
        // The recovery code on the clipboard, concealed, for `lifetime` seconds.
        std::function<void(const QString &text, double lifetime)> copySensitive;
        // Takes the panel off the screen, reads every QR code on it and comes back with their accounts.
        std::function<QCoro::Task<AddAccountView::ScanResult>()> scanQR;
        // Ends a screen scan under way and brings the panel back.
        std::function<void()> cancelScan;
    };

    // What fills the panel, first match wins.
    enum class Page { locked, adding, editing, revealing, grouping, settings, main };
    // What fills the main column's content area, first match wins.
    enum class Content { gate, error, list, empty, noMatch, loading };

    AuthenticatorPanelView(AuthenticatorStore &store, EscapeActionRouter &escapeRouter, Services services, Actions actions,
                           QWidget *parent = nullptr);
    ~AuthenticatorPanelView() override;

    // The panel came on screen: Escape reaches the view, and a locked screen asks once.
    void appear();
    // The panel went: its Escape entry goes and the list stops animating.
    void disappear();

    Page page() const;
    Content content() const;
    AuthAccountList *list() const { return m_list; }
    QWidget *currentPage() const { return m_pageWidget; }
    QLineEdit *searchField() const { return m_search; }
    // The filter tabs in order, by title.
    QStringList tabTitles() const;
    QWidget *tab(int index) const;
    // Open dialogs of the panel, while they are up.
    QWidget *deleteDialog() const { return m_deleteDialog; }
    QWidget *renameDialog() const { return m_renameDialog; }
    bool hasOpenDialog() const;

    // `date` told relative to `now` (both seconds since 1970), short, in the chosen language.
    static QString relative(double date, double now);

    // The panel's Escape: closes the topmost dialog or sheet, else the panel.
    void closeOverlayOrPanel();

    // Slots the row menu, the header and the empty state set.
    void setAdding(bool adding);
    void setEditing(std::optional<VaultAccount> account);
    void setRevealing(std::optional<VaultAccount> account);
    void setGrouping(std::optional<QUuid> id);
    void setDeleting(std::optional<VaultAccount> account);
    void setSettings(bool settings);
    void renameFolder(const QUuid &id, const QString &name);
    const std::optional<VaultAccount> &deleting() const { return m_deleting; }

private:
    struct RenameTarget {
        QUuid id;
        QString name;
    };

    void refresh();
    void showPage(Page page);
    QWidget *makeLockedScreen();
    QWidget *makeMainColumn();
    QWidget *makeSheet(Page page);
    QWidget *makeHeader(bool withButtons);
    QWidget *makeSearch();
    void rebuildHeader();
    void rebuildTabs();
    void rebuildContent();
    void unlockOnce();
    bool hasLiveAccounts() const;
    void openDeleteDialog();
    void openRenameDialog();

    AuthenticatorStore &m_store;
    EscapeActionRouter &m_escapeRouter;
    Services m_services;
    Actions m_actions;

    // View state.
    bool m_adding = false;
    std::optional<VaultAccount> m_editing;
    std::optional<VaultAccount> m_revealing;
    std::optional<QUuid> m_grouping;
    std::optional<VaultAccount> m_deleting;
    std::optional<RenameTarget> m_renameTarget;
    bool m_settings = false;
    bool m_shown = false;

    QStackedLayout *m_pages = nullptr;
    QWidget *m_pageWidget = nullptr;
    std::optional<Page> m_page;
    QWidget *m_main = nullptr;
    QVBoxLayout *m_headerSlot = nullptr;
    QWidget *m_header = nullptr;
    QWidget *m_searchRow = nullptr;
    QLineEdit *m_search = nullptr;
    PanelLabel *m_problem = nullptr;
    QWidget *m_tabs = nullptr;
    QVBoxLayout *m_tabsSlot = nullptr;
    QStackedWidget *m_content = nullptr;
    QWidget *m_contentState = nullptr;
    std::optional<Content> m_contentKind;
    QString m_contentKey;
    QString m_headerKey;
    QString m_tabsKey;
    AuthAccountList *m_list = nullptr;
    PanelLabel *m_lockNotice = nullptr;
    QPointer<QWidget> m_deleteDialog;
    QPointer<QWidget> m_renameDialog;
};

} // namespace tavrix
