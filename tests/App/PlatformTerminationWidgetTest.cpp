#include "App/PlatformTermination.h"

#include <QApplication>
#include <QCloseEvent>
#include <QWidget>

#include <gtest/gtest.h>

using namespace tavrix;

namespace {

// A window that asks before it closes, as the video editor does.
class RefusingWindow : public QWidget {
public:
    int asked = 0;

protected:
    void closeEvent(QCloseEvent *event) override
    {
        ++asked;
        event->ignore();
    }
};

} // namespace

// QApplication::quit() goes through the platform's termination, as the end of the desktop
// session does: the callback ends the process as the application's own quit does.
TEST(PlatformTermination, TheWindowSystemsQuitEndsThroughTheCallbackWithoutAskingAnyWindow)
{
    RefusingWindow window;
    window.show();
    int terminated = 0;
    PlatformTermination termination(*qApp, [&terminated] {
        ++terminated;
        QCoreApplication::exit(0);
    });
    QMetaObject::invokeMethod(qApp, [] { QApplication::quit(); }, Qt::QueuedConnection);
    // Without the callback the quit stops at the window: the run ends here instead.
    QMetaObject::invokeMethod(qApp, [&terminated] {
        if (terminated == 0)
            QCoreApplication::exit(1);
    }, Qt::QueuedConnection);
    EXPECT_EQ(QApplication::exec(), 0);
    EXPECT_EQ(terminated, 1);
    EXPECT_EQ(window.asked, 0);
}
