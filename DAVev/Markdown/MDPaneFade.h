#pragma once

#include "DAVev/Panel/PanelTween.h"

#include <QWidget>

namespace tavrix {

// A pane that comes in fades from the window's ground: a cover of the ground's colour lies over
// it and clears as the tween runs. A cover reaches what an opacity effect cannot, such as a web
// view's own surface. It never takes the pointer and is hidden at rest.
class MDPaneFade : public QWidget {
    Q_OBJECT
public:
    // The fade of `pane`, made on its first use.
    static MDPaneFade &of(QWidget &pane, platform::Scheduler &scheduler);

    void run(const PanelTween::Curve &curve);
    // How much of the ground still covers the pane: 1 at the start, 0 at rest.
    double cover() const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *) override;

private:
    MDPaneFade(QWidget &pane, platform::Scheduler &scheduler);

    PanelTween m_tween;
};

} // namespace tavrix
