#pragma once

#include <QAbstractButton>

#include <memory>

namespace tavrix {

class PointingCursor;

// The history's clear button: a bin at rest; armed, a red capsule asking to confirm.
class ClipClearButton : public QAbstractButton {
    Q_OBJECT
public:
    explicit ClipClearButton(QWidget *parent = nullptr);
    ~ClipClearButton() override;

    void setArmed(bool armed);
    bool isArmed() const { return m_armed; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *) override;

private:
    bool m_armed = false;
    std::unique_ptr<PointingCursor> m_cursor;
};

} // namespace tavrix
