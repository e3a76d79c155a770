#pragma once

#include <functional>

class QMessageBox;
class QString;
class QWidget;

namespace tavrix {

// The authenticator panel's questions: window-modal alerts of the panel in its dark look that
// delete themselves when they close.
class AuthAlert {
public:
    // An alert titled `title` over the panel that holds `owner`, not yet open and without buttons.
    static QMessageBox *make(QWidget &owner, const QString &title);
    // The question a sheet asks before it drops typed input: a destructive "discard" button and
    // Cancel. `discard` runs when the user chooses to drop the input.
    static QWidget *openDiscard(QWidget &sheet, std::function<void()> discard);
};

} // namespace tavrix
