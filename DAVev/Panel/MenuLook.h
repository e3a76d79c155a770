#pragma once

#include <QObject>

namespace tavrix {

// Qt's text fields make their own edit menus, which take the field's light ink over the
// desktop's pale ground: white on grey. While one of these lives, every menu of the application
// that chose no look of its own is drawn as the panels' menus are. Main thread only.
class MenuLook : public QObject {
    Q_OBJECT
public:
    MenuLook();
    ~MenuLook() override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
};

} // namespace tavrix
