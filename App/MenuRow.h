#pragma once

#include "Platform/Runtime/TimerHandle.h"

#include <QAbstractButton>
#include <QString>

#include <functional>
#include <optional>

namespace tavrix {

namespace platform {
class Scheduler;
}

// One row of the status menu: a symbol, a one-line title and, at its end, a check mark for a
// switch that is on or else a red dot for news. Draws its hover background itself; the whole
// padded rectangle takes clicks.
class MenuRow : public QAbstractButton {
    Q_OBJECT
public:
    static constexpr double badgeDuration = 0.2;

    struct Model {
        QString icon;
        QString title;
        std::optional<bool> checked;
        bool badge = false;
        bool destructive = false;
    };

    // `reduceMotion` is asked at each badge change.
    MenuRow(Model model, platform::Scheduler &scheduler, std::function<bool()> reduceMotion, QWidget *parent = nullptr);
    ~MenuRow() override;

    const Model &model() const { return m_model; }
    void setTitle(const QString &title);
    void setChecked(bool checked);
    // Grows or shrinks the dot about its centre (0.2 s ease-out, at once with reduced motion).
    void setBadge(bool badge);
    // 0 when the dot is gone, 1 when it is fully shown.
    double badgeProgress() const { return m_badgeProgress; }
    bool isHovering() const { return m_hovering; }

    QSize sizeHint() const override;
    // The narrowest row that draws its whole title.
    QSize minimumSizeHint() const override;

    static QColor systemRed();

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    void updateAccessibleName();
    void tickBadge();
    QColor foreground() const;

    Model m_model;
    platform::Scheduler &m_scheduler;
    std::function<bool()> m_reduceMotion;
    bool m_hovering = false;
    double m_badgeProgress;
    double m_badgeFrom = 0;
    double m_badgeStartedAt = 0;
    platform::TimerHandle m_badgeTicker;
};

} // namespace tavrix
