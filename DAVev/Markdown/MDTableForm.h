#pragma once

#include <QWidget>

#include <functional>

class QPushButton;

namespace tavrix {

class MDStepper;

// The table popover's content: a title, the row and column steppers (1-30, 1-12) and Insert,
// which Return presses too. It reports each step and the insertion; the owner keeps the size.
class MDTableForm : public QWidget {
    Q_OBJECT
public:
    static constexpr int formWidth = 220;
    static constexpr int maxRows = 30;
    static constexpr int maxCols = 12;

    struct Callbacks {
        std::function<void(int rows, int cols)> onSize;
        std::function<void(int rows, int cols)> onInsert;
    };

    MDTableForm(int rows, int cols, Callbacks callbacks, QWidget *parent = nullptr);

    int rows() const;
    int cols() const;
    MDStepper &rowsStepper() const { return *m_rows; }
    MDStepper &colsStepper() const { return *m_cols; }
    QPushButton &insertButton() const { return *m_insert; }

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    Callbacks m_callbacks;
    MDStepper *m_rows;
    MDStepper *m_cols;
    QPushButton *m_insert;
};

} // namespace tavrix
