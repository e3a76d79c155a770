#pragma once

#include <QAbstractButton>

namespace tavrix {

// A small on/off switch: a capsule that fills with the accent when on, its knob moving across.
class MDMiniSwitch : public QAbstractButton {
    Q_OBJECT
public:
    explicit MDMiniSwitch(QWidget *parent = nullptr);

    QSize sizeHint() const override { return {26, 15}; }
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *) override;
    bool hitButton(const QPoint &position) const override { return rect().contains(position); }
};

} // namespace tavrix
