#include "DAVev/Panel/PanelMenu.h"

#include "DAVev/Panel/PanelInk.h"
#include "DAVev/Panel/PanelPopover.h"
#include "DAVev/Panel/PanelText.h"
#include "DAVev/Panel/SymbolIcon.h"

#include <QStyleOptionMenuItem>

namespace tavrix {

namespace {

constexpr const char *destructiveProperty = "tavrixDestructive";

} // namespace

PanelMenu::PanelMenu(QWidget *parent) : QMenu(parent)
{
    dress(*this);
}

void PanelMenu::dress(QMenu &menu)
{
    menu.setFont(PanelText::font(13, QFont::Normal));
    QPalette ink = menu.palette();
    for (const QPalette::ColorRole role : {QPalette::Window, QPalette::Base, QPalette::Button})
        ink.setColor(role, PanelPopover::ground());
    for (const QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText, QPalette::HighlightedText})
        ink.setColor(role, PanelInk::primary());
    for (const QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        ink.setColor(QPalette::Disabled, role, PanelInk::tertiary());
    // Unavailable rows are greyed, not etched in white.
    ink.setColor(QPalette::Disabled, QPalette::Light, Qt::transparent);
    ink.setColor(QPalette::Highlight, PanelInk::mix(PanelPopover::ground(), PanelInk::accent(), 0.45));
    menu.setPalette(ink);
}

QAction *PanelMenu::addDestructiveAction(const QString &text, std::function<void()> triggered)
{
    QAction *action = addAction(text, this, std::move(triggered));
    action->setProperty(destructiveProperty, true);
    return action;
}

void PanelMenu::initStyleOption(QStyleOptionMenuItem *option, const QAction *action) const
{
    QMenu::initStyleOption(option, action);
    if (!action || !action->property(destructiveProperty).toBool())
        return;
    for (const QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText, QPalette::HighlightedText})
        option->palette.setColor(role, PanelInk::destructive());
    option->palette.setColor(QPalette::Highlight, PanelInk::mix(PanelPopover::ground(), PanelInk::destructive(), 0.15));
}

QIcon PanelMenu::symbol(const QString &name)
{
    return QIcon(QPixmap::fromImage(SymbolIcon::render(name, 16, PanelInk::primary(), 2)));
}

} // namespace tavrix
