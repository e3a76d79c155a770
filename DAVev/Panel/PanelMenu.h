#pragma once

#include <QMenu>

#include <functional>

namespace tavrix {

// A pop-up menu in the panels' look rather than the light desktop one: the popovers' opaque
// dark ground (so it needs no compositing manager), the panels' font and ink, the accent
// under the row the pointer is on.
class PanelMenu : public QMenu {
    Q_OBJECT
public:
    explicit PanelMenu(QWidget *parent = nullptr);

    // Gives `menu` this look: its ground, ink and font.
    static void dress(QMenu &menu);

    // A row's symbol in the menu's ink.
    static QIcon symbol(const QString &name);
    // An entry that destroys something: red text, and a red tint under the pointer.
    QAction *addDestructiveAction(const QString &text, std::function<void()> triggered);

protected:
    void initStyleOption(QStyleOptionMenuItem *option, const QAction *action) const override;
};

} // namespace tavrix
