#pragma once

#include <QObject>

class QLabel;

namespace tavrix {

// Qt draws a tip with the style sheet of the widget it explains: a field's selector-less
// "background: transparent" left it a black strip, its text black on the black of a window
// without alpha. While one of these lives, every tip of the application is drawn opaque in the
// panels' ink, whatever the sheets around it. Main thread only.
class TipLook : public QObject {
    Q_OBJECT
public:
    TipLook();
    ~TipLook() override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    static void paint(QLabel &tip);
};

} // namespace tavrix
