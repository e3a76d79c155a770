#pragma once

#include "DAVev/Help/HelpEntry.h"

#include <QList>
#include <QWidget>

#include <optional>

class QVBoxLayout;

namespace tavrix {

class BindingStore;
class HotkeyPreferences;
class LocalizationManager;

// The help page: one row per tool with its tile, title and the key that opens it now; a row
// opens to explain the tool, one row at a time. Redrawn at once when a binding of either layer,
// the arrow-shortcut preference or the language changes.
class HelpSettingsView : public QWidget {
    Q_OBJECT
public:
    HelpSettingsView(BindingStore &left, BindingStore &right, HotkeyPreferences &hotkeyPrefs, LocalizationManager &loc,
                     QWidget *parent = nullptr);

    // The id of the open row; nothing while every row is closed.
    const std::optional<QString> &expanded() const { return m_expanded; }
    // Opens the row, or closes it when it is the open one.
    void toggle(const QString &id);
    // The row's header, which takes the click.
    QWidget *header(const QString &id) const;
    // The chip text the row shows now; empty when it shows none.
    QString chip(const QString &id) const;
    // The explanation shown under the open row; empty when the row is closed.
    QString explanation(const QString &id) const;

private:
    void rebuild();
    QWidget *row(const HelpEntry &entry);

    BindingStore &m_left;
    BindingStore &m_right;
    HotkeyPreferences &m_hotkeyPrefs;
    std::optional<QString> m_expanded;
    QVBoxLayout *m_rows;
};

} // namespace tavrix
