#pragma once

#include <functional>

class QWidget;

namespace tavrix {

// The question a sheet asks before it drops typed input: a window-modal alert of the panel
// with a destructive "discard" button and Cancel. It deletes itself when it closes.
class AuthDiscardAlert {
public:
    // `discard` runs when the user chooses to drop the input; the alert is then already closing.
    static QWidget *open(QWidget &sheet, std::function<void()> discard);
};

} // namespace tavrix
