#pragma once

#include "DAVev/Shortcuts/ShortcutScan.h"

#include <QWidget>

#include <array>
#include <functional>

class QLabel;
class QStackedWidget;
class QVBoxLayout;

namespace tavrix::platform {
class Scheduler;
}

namespace tavrix {

class GroupCard;
class PanelPrimaryButton;
class PanelScrollColumn;
class ShortcutCheatSheetModel;

// The cheat sheet's content: the header with the application's name and the fixed hint, a
// divider, and below it the loading indicator, the request to turn accessibility on, the
// message of an application without shortcuts, or the groups in two balanced columns.
class ShortcutCheatSheetView : public QWidget {
    Q_OBJECT
public:
    static constexpr QSize contentSize{760, 580};
    static constexpr double cornerRadius = 16;

    // `turnOnAccessibility` is the permission button's action.
    ShortcutCheatSheetView(ShortcutCheatSheetModel &model, platform::Scheduler &scheduler, std::function<void()> turnOnAccessibility,
                           QWidget *parent = nullptr);

    // Two columns filled in group order: a group goes right only while the right column
    // weighs strictly less; a group weighs its entries plus 2.
    static std::array<QList<ShortcutGroup>, 2> balance(const QList<ShortcutGroup> &groups);

    QString title() const;
    // The page on show: "loading", "needsPermission", "empty" or "ready".
    QString page() const;
    QLabel &permissionBody() const { return *m_permissionBody; }
    PanelPrimaryButton &permissionButton() const { return *m_permissionButton; }
    QLabel &emptyMessage() const { return *m_emptyMessage; }
    QLabel &emptyHint() const { return *m_emptyHint; }
    // The cards of each column, top to bottom.
    std::array<QList<GroupCard *>, 2> columns() const { return m_columns; }

private:
    QWidget *makeHeader();
    QWidget *makeLoading(platform::Scheduler &scheduler);
    QWidget *makePermission(platform::Scheduler &scheduler, std::function<void()> turnOnAccessibility);
    QWidget *makeEmpty();
    void showTitle();
    void showState();
    void showGroups();

    ShortcutCheatSheetModel &m_model;
    QLabel *m_title = nullptr;
    QLabel *m_hint = nullptr;
    QStackedWidget *m_pages = nullptr;
    QWidget *m_loading = nullptr;
    QWidget *m_permission = nullptr;
    QLabel *m_permissionBody = nullptr;
    PanelPrimaryButton *m_permissionButton = nullptr;
    QWidget *m_empty = nullptr;
    QLabel *m_emptyMessage = nullptr;
    QLabel *m_emptyHint = nullptr;
    QWidget *m_ready = nullptr;
    QVBoxLayout *m_readyLayout = nullptr;
    PanelScrollColumn *m_scroll = nullptr;
    std::array<QList<GroupCard *>, 2> m_columns;
};

} // namespace tavrix
