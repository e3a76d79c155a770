#pragma once

#include "DAVev/Calendar/CalendarMarkers.h"
#include "DAVev/Calendar/Holidays.h"
#include "DAVev/Calendar/IcuCalendar.h"

#include <QDateTime>
#include <QObject>
#include <QString>

#include <functional>
#include <optional>
#include <vector>

namespace tavrix {

namespace platform {
class Scheduler;
}

class CalendarSettings;

// The state behind the calendar panel: the month on show, the selected day, the 42-cell
// month grid and navigation. Weeks and weekends follow the locale of the current language;
// days are local days of the system zone.
class CalendarPanelModel : public QObject {
    Q_OBJECT
public:
    struct Cell {
        int id = 0; // 0-41, row-major, 7 per row
        std::optional<QDateTime> date; // the day's start
        std::optional<int> dayNum;
        std::optional<DaySublabel> sub;
        std::optional<HolidayKind> holiday;
        bool isToday = false; // in-month cells only
        bool isSelected = false;
        bool isWeekend = false;
        bool isOutOfMonth = false;
    };

    // What the model takes from the localisation, read afresh on every use: the current
    // language code (weeks, weekends and title language follow it) and the localised date
    // pattern of the month title (the text of "calendar.monthFormat").
    struct Language {
        std::function<QString()> code;
        std::function<QString()> monthFormat;

        // The app's own: L10n's current language and its "calendar.monthFormat" text.
        static Language fromLocalisation();
    };

    static constexpr int cellCount = 42;

    CalendarPanelModel(const CalendarSettings &settings, const platform::Scheduler &clock, Language language,
                       QObject *parent = nullptr);

    // An instant inside the month on show.
    const QDateTime &anchor() const { return m_anchor; }
    // Always the start of a day.
    const QDateTime &selected() const { return m_selected; }

    // Computed afresh on every call; empty when the calendar cannot form the month.
    std::vector<Cell> cells() const;

    void step(int months);
    void select(const QDateTime &date);
    void jump(const QDateTime &date);
    // To that month, keeping the selected day of month where the month has it.
    void jump(int year, int month);
    void goToday();

    QString monthTitle() const;
    int year() const;
    // The Gregorian month of `anchor`, 1-12.
    int month() const;
    // The first day of the week in the grid's calendar: 1 = Sunday ... 7 = Saturday.
    int firstWeekday() const;
    QString selectedLunar() const; // such as 农历腊月廿三

signals:
    void changed();

private:
    QDateTime now() const;
    icu::Locale locale() const;
    // Built afresh for each operation so that a change of language reaches weeks and titles.
    IcuCalendar calendar() const;
    void setState(const QDateTime &anchor, const QDateTime &selected);

    const CalendarSettings &m_settings;
    const platform::Scheduler &m_clock;
    Language m_language;
    QDateTime m_anchor;
    QDateTime m_selected;
};

} // namespace tavrix
