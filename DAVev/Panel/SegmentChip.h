#pragma once

#include <QAbstractButton>

namespace tavrix {

// One segment of a segmented bar: its title on white while it is the selected one.
class SegmentChip : public QAbstractButton {
    Q_OBJECT
public:
    struct Look {
        double fontSize = 12;
        double horizontalPadding = 0; // the bar gives every chip an equal share instead
        double verticalPadding = 5;
        double radius = 7;
        bool dimInk = false; // tertiary rather than secondary while not selected
    };

    SegmentChip(const QString &title, Look look, QWidget *parent = nullptr);

    void setActive(bool active);
    bool isActive() const { return m_active; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *) override;

private:
    QFont labelFont() const;

    Look m_look;
    bool m_active = false;
};

} // namespace tavrix
