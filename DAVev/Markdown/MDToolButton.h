#pragma once

#include "DAVev/Panel/EasedValue.h"

#include <QAbstractButton>

namespace tavrix::platform {
class Scheduler;
}

namespace tavrix {

// A small symbol button of the editor's bars: a rounded body that lights up under the pointer
// (only while enabled), shrinks to 0.92 while pressed, and shows the accent while active.
// The looks ease out over 0.12 s (hover, press) and 0.15 s (active), ticking only then.
class MDToolButton : public QAbstractButton {
    Q_OBJECT
public:
    struct Style {
        double width = 26;
        double height = 24;
        double corner = 7;
        bool active = false;
    };

    static constexpr double hoverDuration = 0.12;
    static constexpr double pressDuration = 0.12;
    static constexpr double activeDuration = 0.15;
    static constexpr double pressedScale = 0.92;
    static constexpr double symbolSize = 15;

    MDToolButton(Style style, QString symbol, platform::Scheduler &scheduler, QWidget *parent = nullptr);

    const QString &symbol() const { return m_symbol; }
    bool isActive() const { return m_style.active; }
    void setActive(bool active);
    bool isHovering() const { return m_hover.target() > 0; }
    bool isAnimating() const { return m_hover.isMoving() || m_press.isMoving() || m_active.isMoving(); }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *) override;
    bool hitButton(const QPoint &position) const override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void changeEvent(QEvent *event) override;
    // Follows the pressed state after each mouse or key event.
    bool event(QEvent *event) override;

private:
    QColor foreground() const;
    QColor background() const;

    Style m_style;
    QString m_symbol;
    EasedValue m_hover;
    EasedValue m_press;
    EasedValue m_active;
};

} // namespace tavrix
