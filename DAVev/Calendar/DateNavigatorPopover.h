#pragma once

#include "DAVev/Panel/PanelPopover.h"

#include <QDate>
#include <QStringList>

#include <array>
#include <functional>

class QAbstractButton;

namespace tavrix::platform {
class Scheduler;
}

namespace tavrix {

class CrossfadeOverlay;
class NavChip;
class PaintedButton;

// The popover under the calendar's month title that reaches any month of 1900-2100 in a few
// clicks: a month page with the twelve months of one year, a year page with twelve years,
// the title switching between them, chevrons paging, and a button back to today. It knows no
// calendar model: it reports a pick and the panel moves the model and closes it. A click
// outside closes it too.
class DateNavigatorPopover : public PanelPopover {
    Q_OBJECT
public:
    enum class Mode { month, year };

    static constexpr int lo = 1900;
    static constexpr int hi = 2100;
    static constexpr int contentWidth = 300;
    static constexpr double pageSwitchDuration = 0.18;

    struct Setup {
        int year;  // on show in the panel
        int month; // 1-12
        bool chinese;
        QDate today;
        // The system locale's short month names, used outside Chinese mode.
        QStringList shortMonths;
        std::function<bool()> reduceMotion;
    };
    struct Callbacks {
        std::function<void(int year, int month)> onPick;
        std::function<void()> onToday;
    };

    DateNavigatorPopover(Setup setup, Callbacks callbacks, platform::Scheduler &scheduler, QWidget *parent = nullptr);
    ~DateNavigatorPopover() override;

    Mode mode() const { return m_mode; }
    QString title() const;
    NavChip &chip(int index) const { return *m_chips.at(index); }
    QAbstractButton &titleButton() const;
    QAbstractButton &backButton() const { return *m_back; }
    QAbstractButton &forwardButton() const { return *m_forward; }
    QAbstractButton &todayButton() const { return *m_today; }
    bool isSwitchingPage() const;

    // x mod 12 into 0...11.
    static int pageStartOf(int year);

private:
    QWidget *makeHeader();
    QWidget *makePage();
    void step(int direction);
    void toggleMode();
    void showYear(int year);
    void switchPage(const std::function<void()> &change);
    void chipClicked(int index);
    void refresh();
    QString monthLabel(int month) const;
    bool animates() const;

    Setup m_setup;
    Callbacks m_callbacks;
    Mode m_mode = Mode::month;
    int m_browseYear;
    int m_pageStart;
    PaintedButton *m_title = nullptr;
    QAbstractButton *m_back = nullptr;
    QAbstractButton *m_forward = nullptr;
    QAbstractButton *m_today = nullptr;
    QWidget *m_page = nullptr;
    CrossfadeOverlay *m_pageFade = nullptr;
    std::array<NavChip *, 12> m_chips{};
    platform::Scheduler &m_scheduler;
};

} // namespace tavrix
