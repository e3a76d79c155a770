#pragma once

#include "DAVev/Favorites/HoverSymbolButton.h"

namespace tavrix::favorites {

// The small symbol button of a favourite's hover actions: a faint ground that brightens under
// the pointer.
class RowActionButton : public HoverSymbolButton {
    Q_OBJECT
public:
    RowActionButton(const QString &symbol, const QString &help, std::function<void()> action, platform::Scheduler &scheduler,
                    QWidget *parent = nullptr)
        : HoverSymbolButton(symbol, help, {12, 0.7, 0.7, true}, std::move(action), scheduler, parent)
    {
    }
};

} // namespace tavrix::favorites
