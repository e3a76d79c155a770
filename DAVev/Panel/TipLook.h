#pragma once

#include <QObject>
#include <QPointer>

class QLabel;

namespace tavrix {

// Qt draws a tip with the style sheet of the widget it explains: a field's selector-less
// "background: transparent" left it a black strip, its text black on the black of a window
// without alpha. And a tip is an unmanaged window mapped once: a window raised after it covers
// it. While one of these lives, every tip of the application is drawn opaque in the panels' ink
// whatever the sheets around it, and kept above the application's other windows. Main thread only.
class TipLook : public QObject {
    Q_OBJECT
public:
    TipLook();
    ~TipLook() override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    static void paint(QLabel &tip);

    // The tip on screen, if any: Qt shows one at a time.
    QPointer<QLabel> m_tip;
};

} // namespace tavrix
