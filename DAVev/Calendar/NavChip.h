#pragma once

#include <QAbstractButton>

#include <memory>

namespace tavrix::platform {
class Scheduler;
}

namespace tavrix {

class HoverFade;
class PointingCursor;

// A month or year tile of the date navigator: the accent gradient when it is the one on
// show, an accent ring when it is the current one. A dimmed tile is greyed and neither
// lights up nor shows the hand under the pointer.
class NavChip : public QAbstractButton {
    Q_OBJECT
public:
    static constexpr int height = 36;
    static constexpr double cornerRadius = 9;
    static constexpr double ringWidth = 1.2;

    NavChip(platform::Scheduler &scheduler, QWidget *parent = nullptr);
    ~NavChip() override;

    void set(const QString &text, bool selected, bool todayRing, bool dimmed);
    bool isSelectedChip() const { return m_selected; }
    // The ring is drawn only on a chip that is not the selected one.
    bool hasTodayRing() const { return m_todayRing && !m_selected; }
    bool isDimmed() const { return m_dimmed; }
    bool isLit() const;
    bool showsPointingHand() const;

    QSize sizeHint() const override { return {60, height}; }

protected:
    void paintEvent(QPaintEvent *) override;

private:
    bool m_selected = false;
    bool m_todayRing = false;
    bool m_dimmed = false;
    HoverFade *m_hover;
    std::unique_ptr<PointingCursor> m_cursor;
};

} // namespace tavrix
