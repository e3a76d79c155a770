#pragma once

#include <QAbstractButton>

#include <functional>
#include <memory>

class QMenu;

namespace tavrix {

// A borderless pull-down: the current choice and an up-down chevron on a rounded surface.
// Its menu is a parentless popup, so the scaled panel card never clips it.
class MenuButton : public QAbstractButton {
    Q_OBJECT
public:
    struct Look {
        double fontSize = 12.5;
        QFont::Weight weight = QFont::Medium;
        double chevronSize = 9;
        double gap = 6;
        double horizontalPadding = 12;
        double verticalPadding = 8;
        double radius = 8;
        bool fillsWidth = false; // the chevron then sits at the trailing edge
    };

    MenuButton(QStringList items, int current, std::function<void(int)> onChoose, Look look, QWidget *parent = nullptr);

    void setCurrent(int index);
    void setItems(QStringList items, int current);
    int current() const { return m_current; }
    QStringList items() const { return m_items; }
    // The popup the button opens; its actions choose in item order.
    std::unique_ptr<QMenu> makeMenu();
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *) override;

private:
    void popUp();

    QStringList m_items;
    int m_current;
    std::function<void(int)> m_onChoose;
    Look m_look;
};

} // namespace tavrix
