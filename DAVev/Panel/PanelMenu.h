#pragma once

#include <QMenu>

namespace tavrix {

// A pop-up menu in the panels' look rather than the light desktop one: the popovers' opaque
// dark ground (so it needs no compositing manager), the panels' font and ink, the accent
// under the row the pointer is on.
class PanelMenu : public QMenu {
    Q_OBJECT
public:
    explicit PanelMenu(QWidget *parent = nullptr);

    // A row's symbol in the menu's ink.
    static QIcon symbol(const QString &name);
};

} // namespace tavrix
