#pragma once

#include "DAVev/Panel/SegmentChip.h"

#include <QList>
#include <QWidget>

#include <functional>

namespace tavrix {

// Segment chips side by side without spacing on a faint rounded plate. A click on another
// segment reports its index; the selected one clicked again reports nothing.
class SegmentedBar : public QWidget {
    Q_OBJECT
public:
    struct Look {
        double inset = 3;
        double radius = 9;
        bool equalWidths = true; // else each chip keeps its own width
    };

    // The toolbox's bar: 12 point chips sharing the width, inset 3 on a plate of radius 9.
    SegmentedBar(const QStringList &titles, std::function<void(int)> onSelect, QWidget *parent = nullptr);
    SegmentedBar(const QStringList &titles, std::function<void(int)> onSelect, Look look, SegmentChip::Look chipLook,
                 QWidget *parent = nullptr);

    void setSelected(int index);
    int selected() const { return m_selected; }
    SegmentChip &chip(int index) const { return *m_chips.at(index); }

protected:
    void paintEvent(QPaintEvent *) override;

private:
    Look m_look;
    QList<SegmentChip *> m_chips;
    int m_selected = -1;
};

} // namespace tavrix
