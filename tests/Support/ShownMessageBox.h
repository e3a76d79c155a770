#pragma once

#include <QApplication>
#include <QMessageBox>

namespace tavrix::test {

// The question or alert on screen, if any: window-modal boxes are top-level widgets.
inline QMessageBox *shownMessageBox()
{
    for (QWidget *top : QApplication::topLevelWidgets())
        if (auto *box = qobject_cast<QMessageBox *>(top); box && box->isVisible())
            return box;
    return nullptr;
}

} // namespace tavrix::test
