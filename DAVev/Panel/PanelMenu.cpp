#include "DAVev/Panel/PanelMenu.h"

#include "DAVev/Panel/PanelInk.h"
#include "DAVev/Panel/PanelPopover.h"
#include "DAVev/Panel/PanelText.h"
#include "DAVev/Panel/SymbolIcon.h"

namespace tavrix {

PanelMenu::PanelMenu(QWidget *parent) : QMenu(parent)
{
    setFont(PanelText::font(13, QFont::Normal));
    QPalette ink = palette();
    for (const QPalette::ColorRole role : {QPalette::Window, QPalette::Base, QPalette::Button})
        ink.setColor(role, PanelPopover::ground());
    for (const QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText, QPalette::HighlightedText})
        ink.setColor(role, PanelInk::primary());
    for (const QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        ink.setColor(QPalette::Disabled, role, PanelInk::tertiary());
    ink.setColor(QPalette::Highlight, PanelInk::mix(PanelPopover::ground(), PanelInk::accent(), 0.45));
    setPalette(ink);
}

QIcon PanelMenu::symbol(const QString &name)
{
    return QIcon(QPixmap::fromImage(SymbolIcon::render(name, 16, PanelInk::primary(), 2)));
}

} // namespace tavrix
