#include "Platform/Application/QtApplicationActivation.h"

#include <QApplication>
#include <QWidget>

#include <algorithm>

namespace tavrix::platform {

void QtApplicationActivation::activate()
{
    QWidget *window = QApplication::activeWindow();
    if (!window) {
        const QWidgetList windows = QApplication::topLevelWidgets();
        const auto visible = std::find_if(windows.begin(), windows.end(), [](QWidget *w) { return w->isVisible() && !w->testAttribute(Qt::WA_DontShowOnScreen); });
        window = visible == windows.end() ? nullptr : *visible;
    }
    if (!window)
        return;
    window->raise();
    window->activateWindow();
}

} // namespace tavrix::platform
