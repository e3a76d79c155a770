#include "DAVev/Calendar/CalendarPanelModel.h"

#include "DAVev/Calendar/CalendarSettings.h"
#include "DAVev/Calendar/LunarCalendar.h"
#include "DAVev/Core/L10n.h"
#include "Platform/Runtime/Scheduler.h"

#include <unicode/smpdtfmt.h>

#include <algorithm>
#include <cmath>

namespace tavrix {

namespace {

QString toQString(const icu::UnicodeString &text)
{
    return QString(reinterpret_cast<const QChar *>(text.getBuffer()), text.length());
}

icu::UnicodeString toIcu(const QString &text)
{
    return icu::UnicodeString(reinterpret_cast<const char16_t *>(text.utf16()), static_cast<int32_t>(text.size()));
}

} // namespace

CalendarPanelModel::Language CalendarPanelModel::Language::fromLocalisation()
{
    return {[] { return L10n::currentCode(); }, [] { return L10n::string(QStringLiteral("calendar.monthFormat")); }};
}

CalendarPanelModel::CalendarPanelModel(const CalendarSettings &settings, const platform::Scheduler &clock,
                                       Language language, QObject *parent)
    : QObject(parent), m_settings(settings), m_clock(clock), m_language(std::move(language)), m_anchor(now())
{
    m_selected = IcuCalendar::gregorian().startOfDay(m_anchor).value_or(m_anchor);
}

QDateTime CalendarPanelModel::now() const
{
    return QDateTime::fromMSecsSinceEpoch(std::llround(m_clock.now() * 1000));
}

icu::Locale CalendarPanelModel::locale() const
{
    UErrorCode status = U_ZERO_ERROR;
    const icu::Locale locale = icu::Locale::forLanguageTag(m_language.code().toStdString(), status);
    return U_SUCCESS(status) ? locale : icu::Locale::getUS();
}

IcuCalendar CalendarPanelModel::calendar() const
{
    return IcuCalendar::gregorian(nullptr, locale());
}

void CalendarPanelModel::setState(const QDateTime &anchor, const QDateTime &selected)
{
    m_anchor = anchor;
    m_selected = selected;
    emit changed();
}

std::vector<CalendarPanelModel::Cell> CalendarPanelModel::cells() const
{
    const IcuCalendar calendar = this->calendar();
    const auto shown = calendar.day(m_anchor);
    if (!shown)
        return {};
    const auto monthStart = calendar.dayStart(shown->year, shown->month, 1);
    const auto daysInMonth = calendar.daysInMonth(shown->year, shown->month);
    const auto weekday = monthStart ? calendar.field(*monthStart, UCAL_DAY_OF_WEEK) : std::nullopt;
    if (!monthStart || !daysInMonth || !weekday)
        return {};
    const int lead = (*weekday - calendar.firstWeekday() + 7) % 7;
    const auto today = calendar.startOfDay(now());
    const bool chinese = m_settings.usesChinese();
    const QString region = m_settings.region();

    std::vector<Cell> grid;
    grid.reserve(cellCount);
    for (int i = 0; i < cellCount; ++i) {
        Cell cell;
        cell.id = i;
        const int offset = i - lead;
        const auto moved = calendar.add(*monthStart, UCAL_DATE, offset);
        const auto start = moved ? calendar.startOfDay(*moved) : std::nullopt;
        if (!start) {
            grid.push_back(cell);
            continue;
        }
        cell.date = start;
        cell.dayNum = calendar.field(*start, UCAL_DATE);
        cell.isSelected = *start == m_selected;
        cell.isWeekend = calendar.isWeekend(*start);
        cell.isOutOfMonth = offset < 0 || offset >= *daysInMonth;
        if (!cell.isOutOfMonth) {
            cell.sub = CalendarMarkers::sublabel(*start, chinese, region);
            cell.holiday = chinese ? Holidays::kind(*start) : std::nullopt;
            cell.isToday = start == today;
        }
        grid.push_back(cell);
    }
    return grid;
}

void CalendarPanelModel::step(int months)
{
    if (const auto moved = calendar().add(m_anchor, UCAL_MONTH, months))
        setState(*moved, m_selected);
}

void CalendarPanelModel::select(const QDateTime &date)
{
    if (const auto start = calendar().startOfDay(date))
        setState(m_anchor, *start);
}

void CalendarPanelModel::jump(const QDateTime &date)
{
    if (const auto start = calendar().startOfDay(date))
        setState(date, *start);
}

void CalendarPanelModel::jump(int year, int month)
{
    const IcuCalendar calendar = this->calendar();
    const auto selectedDay = calendar.day(m_selected);
    const auto days = calendar.daysInMonth(year, month);
    if (!selectedDay || !days)
        return;
    if (const auto target = calendar.dayStart(year, month, std::min(selectedDay->day, *days)))
        jump(*target);
}

void CalendarPanelModel::goToday()
{
    const QDateTime current = now();
    setState(current, calendar().startOfDay(current).value_or(current));
}

QString CalendarPanelModel::monthTitle() const
{
    const IcuCalendar calendar = this->calendar();
    UErrorCode status = U_ZERO_ERROR;
    icu::SimpleDateFormat format(toIcu(m_language.monthFormat()), locale(), status);
    if (U_FAILURE(status))
        return {};
    if (const icu::Calendar *prototype = calendar.prototype())
        format.setCalendar(*prototype);
    icu::UnicodeString text;
    format.format(static_cast<UDate>(m_anchor.toMSecsSinceEpoch()), text);
    return toQString(text);
}

int CalendarPanelModel::year() const
{
    return calendar().field(m_anchor, UCAL_EXTENDED_YEAR).value_or(0);
}

int CalendarPanelModel::month() const
{
    const auto shown = calendar().day(m_anchor);
    return shown ? shown->month : 1;
}

int CalendarPanelModel::firstWeekday() const
{
    return calendar().firstWeekday();
}

QString CalendarPanelModel::selectedLunar() const
{
    const LunarDay lunar = LunarCalendar::lunar(m_selected);
    return QStringLiteral("农历") + lunar.monthName() + lunar.dayName();
}

} // namespace tavrix
