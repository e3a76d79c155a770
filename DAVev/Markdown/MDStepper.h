#pragma once

#include <QWidget>

#include <functional>

class QAbstractButton;
class QLabel;

namespace tavrix {

// A label with a compact up/down pair that moves a number by a step within its bounds; each
// arrow is disabled at its bound. The owner keeps the number: the stepper reports each step and
// shows what it is given.
class MDStepper : public QWidget {
    Q_OBJECT
public:
    struct Range {
        double minimum;
        double maximum;
        double step = 1;
    };

    MDStepper(Range range, std::function<QString(double)> label, std::function<void(double)> onStep, QWidget *parent = nullptr);

    void setValue(double value);
    double value() const { return m_value; }
    QString labelText() const;
    QAbstractButton &upButton() const { return *m_up; }
    QAbstractButton &downButton() const { return *m_down; }

private:
    void stepBy(double direction);

    Range m_range;
    std::function<QString(double)> m_label;
    std::function<void(double)> m_onStep;
    double m_value;
    QLabel *m_text;
    QAbstractButton *m_up;
    QAbstractButton *m_down;
};

} // namespace tavrix
