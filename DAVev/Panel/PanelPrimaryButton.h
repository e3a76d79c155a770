#pragma once

#include <QAbstractButton>
#include <QColor>
#include <QPointer>

#include <functional>
#include <optional>


namespace tavrix::platform {
class Scheduler;
}

namespace tavrix {

class HoverFade;
class PanelGlow;

// The capsule call-to-action: optional symbol and title on the accent gradient, with a glow
// in the tint that grows while hovered. Clicks count only inside the capsule.
class PanelPrimaryButton : public QAbstractButton {
    Q_OBJECT
public:
    PanelPrimaryButton(QString title, std::optional<QString> icon, QColor tint, QColor foreground, std::function<void()> action,
                       platform::Scheduler &scheduler, QWidget *parent = nullptr);
    ~PanelPrimaryButton() override;

    bool isHovering() const;
    const std::optional<QString> &icon() const { return m_icon; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *) override;
    bool hitButton(const QPoint &pos) const override;

private:
    std::optional<QString> m_icon;
    QColor m_tint;
    QColor m_foreground;
    HoverFade *m_hover;
    QPointer<PanelGlow> m_glow;
};

} // namespace tavrix
