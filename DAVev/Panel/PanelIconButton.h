#pragma once

#include <QAbstractButton>
#include <QColor>

#include <functional>

namespace tavrix::platform {
class Scheduler;
}

namespace tavrix {

class HoverFade;

// A round 26 point button showing a symbol; brighter while hovered, with an optional
// warning dot. Clicks count only inside the circle.
class PanelIconButton : public QAbstractButton {
    Q_OBJECT
public:
    static constexpr int side = 26;

    PanelIconButton(QString symbol, QColor tint, bool showsDot, std::function<void()> action, platform::Scheduler &scheduler,
                    QWidget *parent = nullptr);

    bool isHovering() const;
    QSize sizeHint() const override { return {side, side}; }

protected:
    void paintEvent(QPaintEvent *) override;
    bool hitButton(const QPoint &pos) const override;

private:
    QString m_symbol;
    QColor m_tint;
    bool m_showsDot;
    HoverFade *m_hover;
};

} // namespace tavrix
