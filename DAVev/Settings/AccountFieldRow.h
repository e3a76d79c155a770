#pragma once

#include "DAVev/Panel/PanelTween.h"

#include <QColor>
#include <QWidget>

class QLineEdit;

namespace tavrix::platform {
class Scheduler;
}

namespace tavrix {

// One input row of the sign-in form: a symbol and a borderless field on a rounded fill whose
// border lights up while the field has focus. A click anywhere on the row focuses the field.
class AccountFieldRow : public QWidget {
    Q_OBJECT
public:
    static constexpr int height = 36;

    AccountFieldRow(const QString &symbol, const QString &placeholder, bool secure, bool reduceMotion, platform::Scheduler &scheduler,
                    QWidget *parent = nullptr);

    QLineEdit *field() const { return m_field; }
    // The border's share of the focused look, 0 to 1.
    double focusProgress() const { return m_focus; }

protected:
    void hideEvent(QHideEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void followFocus(bool focused);

    QLineEdit *m_field;
    bool m_reduceMotion;
    PanelTween m_tween;
    double m_focus = 0;
};

} // namespace tavrix
