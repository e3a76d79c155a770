#include "DAVev/Panel/MenuLook.h"

#include "DAVev/Panel/PanelMenu.h"

#include <QCoreApplication>
#include <QEvent>
#include <QMenu>

namespace tavrix {

MenuLook::MenuLook()
{
    QCoreApplication::instance()->installEventFilter(this);
}

MenuLook::~MenuLook()
{
    QCoreApplication::instance()->removeEventFilter(this);
}

bool MenuLook::eventFilter(QObject *watched, QEvent *event)
{
    // A menu is polished once, before it is first shown; one given a palette chose its look.
    if (event->type() != QEvent::Polish)
        return false;
    auto *menu = qobject_cast<QMenu *>(watched);
    if (menu && !menu->testAttribute(Qt::WA_SetPalette))
        PanelMenu::dress(*menu);
    return false;
}

} // namespace tavrix
