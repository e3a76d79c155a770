#pragma once

#include <QObject>

class QWidget;

namespace tavrix {

// Shows the pointing hand while the pointer is over a clickable widget, through the
// application's cursor stack: each push is matched by exactly one pop, also when the widget
// is hidden or destroyed under the pointer.
class PointingCursor : public QObject {
    Q_OBJECT
public:
    explicit PointingCursor(QWidget &widget);
    ~PointingCursor() override;

    bool isPushed() const { return m_pushed; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void push();
    void pop();

    bool m_pushed = false;
};

} // namespace tavrix
