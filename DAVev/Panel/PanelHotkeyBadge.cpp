#include "DAVev/Panel/PanelHotkeyBadge.h"

#include "DAVev/Panel/PanelInk.h"
#include "DAVev/Panel/PanelText.h"

namespace tavrix {

PanelHotkeyBadge::PanelHotkeyBadge(QString text, QWidget *parent)
    : PanelBadge(std::move(text), Style{PanelText::hotkey(), PanelInk::quaternary(), PanelInk::surface(), PanelInk::hairline(), QMargins(7, 3, 7, 3)},
                 parent)
{
}

} // namespace tavrix
