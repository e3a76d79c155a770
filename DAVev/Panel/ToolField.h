#pragma once

#include <QLineEdit>

namespace tavrix {

// A single-line field on a panel (the toolbox, translation): white text on a rounded surface,
// no frame.
class ToolField : public QLineEdit {
    Q_OBJECT
public:
    struct Look {
        QFont font;
        double horizontalPadding = 12;
        double verticalPadding = 9;
        double radius = 8;
    };

    ToolField(const QString &placeholder, Look look, QWidget *parent = nullptr);

    QSize sizeHint() const override;
    // White text, quaternary placeholder, a clear base and a dim accent selection for a panel's
    // text widgets.
    static void applyInk(QWidget &widget);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    Look m_look;
};

} // namespace tavrix
