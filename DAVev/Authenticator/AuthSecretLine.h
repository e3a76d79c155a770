#pragma once

#include <QLineEdit>

namespace tavrix {

// A read-only line showing a secret that stays selectable with the mouse. On X11 a selection
// becomes PRIMARY at once, so it is offered with the password managers' hint, as the
// concealed copy is.
class AuthSecretLine : public QLineEdit {
    Q_OBJECT
public:
    AuthSecretLine(const QFont &font, Qt::Alignment alignment, QWidget *parent = nullptr);

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;
};

} // namespace tavrix
