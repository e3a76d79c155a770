#pragma once

#include <QList>
#include <QString>

namespace tavrix::test {

class FakeAccessibleTree;

// Browser windows built into a fake accessibility tree as Debian 12's Firefox ESR 153 and
// Chromium 156 published a local page with accessibility on: roles, states, document
// attributes and nesting copied from their answers on the bus.
class BrowserShapes {
public:
    enum class Browser { firefox, chromium };
    struct Tab {
        QString address;
        QString title;
        bool shown = true;
        // The address of an iframe inside the page; empty: none.
        QString innerAddress = {};
    };

    // The browser's application (toolkit "Gecko" or "Chromium"); its index.
    static int addApplication(FakeAccessibleTree &tree, qint64 pid, Browser browser);
    // A window named `frameName` holding `tabs` in order; the frame's index. Chromium's
    // application also holds unnamed frames beside its windows.
    static int addWindow(FakeAccessibleTree &tree, int application, Browser browser, const QString &frameName, const QList<Tab> &tabs);
    // What the browser names a window showing `title`: "… — Mozilla Firefox", "… - Chromium".
    static QString frameName(Browser browser, const QString &title);
};

} // namespace tavrix::test
