#pragma once

#include "DAVev/Favorites/HoverSymbolButton.h"

namespace tavrix::favorites {

// The favourites header's symbol button: no ground, the symbol brightening under the pointer.
class HeaderIconButton : public HoverSymbolButton {
    Q_OBJECT
public:
    HeaderIconButton(const QString &symbol, const QString &help, std::function<void()> action, platform::Scheduler &scheduler,
                     QWidget *parent = nullptr)
        : HoverSymbolButton(symbol, help, {14, 0.5, 0.9, false}, std::move(action), scheduler, parent)
    {
    }
};

} // namespace tavrix::favorites
