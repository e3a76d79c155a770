#include "DAVev/Calendar/CalendarInfoColumn.h"

#include "DAVev/Calendar/Almanac.h"
#include "DAVev/Calendar/CalendarPanelModel.h"
#include "DAVev/Calendar/CalendarSettings.h"
#include "DAVev/Calendar/CalendarTexts.h"
#include "DAVev/Calendar/DeviceLocation.h"
#include "DAVev/Calendar/LunarCalendar.h"
#include "DAVev/Calendar/MoonDisc.h"
#include "DAVev/Core/L10n.h"
#include "DAVev/Panel/PanelInk.h"
#include "DAVev/Panel/PanelLabel.h"
#include "DAVev/Panel/PanelRule.h"
#include "DAVev/Panel/PanelShape.h"
#include "DAVev/Panel/PanelText.h"
#include "DAVev/Panel/SymbolIcon.h"
#include "DAVev/Weather/WeatherSettings.h"
#include "Platform/Runtime/Scheduler.h"

#include <QFontDatabase>
#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

#include <cmath>

namespace tavrix {

namespace {

const QStringList enMonths{"JAN", "FEB", "MAR", "APR", "MAY", "JUN", "JUL", "AUG", "SEP", "OCT", "NOV", "DEC"};
const QString noTime = QStringLiteral("—");
const QString itemSeparator = QStringLiteral(" · ");
constexpr double cardRadius = 9;
const QColor cardFill = PanelInk::white(0.04);

QFont spaced(QFont font, double tracking)
{
    font.setLetterSpacing(QFont::AbsoluteSpacing, tracking);
    return font;
}

QFont clockFont()
{
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setPixelSize(15);
    return spaced(font, 2);
}

QString hourMinute(const std::optional<QDateTime> &time)
{
    if (!time)
        return noTime;
    const QTime local = time->toLocalTime().time();
    return QString::asprintf("%02d:%02d", local.hour(), local.minute());
}

void fillCard(QWidget &widget)
{
    QPainter painter(&widget);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(PanelShape::continuousRect(QRectF(widget.rect()), cardRadius), cardFill);
}

// The ISO week, outlined.
class WeekBadge : public PanelLabel {
public:
    WeekBadge() : PanelLabel({}, PanelText::font(9.5, QFont::Normal), PanelInk::white(0.5))
    {
        setContentsMargins(6, 1, 6, 1);
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    }

protected:
    void paintEvent(QPaintEvent *event) override
    {
        {
            QPainter painter(this);
            painter.setRenderHint(QPainter::Antialiasing);
            PanelShape::strokeInside(painter, QRectF(rect()), 4, PanelInk::white(0.22));
        }
        PanelLabel::paintEvent(event);
    }
};

} // namespace

class CalendarInfoColumn::SunCard : public QWidget {
public:
    SunCard(const QString &labelKey, const QString &symbol, const QColor &colour)
    {
        auto *column = new QVBoxLayout(this);
        column->setContentsMargins(9, 9, 9, 9);
        column->setSpacing(6);
        column->addWidget(new PanelLabel(L(labelKey), PanelText::font(10, QFont::Normal), PanelInk::white(0.45)));
        auto *line = new QHBoxLayout;
        line->setSpacing(8);
        auto *icon = new QLabel;
        icon->setPixmap(QPixmap::fromImage(SymbolIcon::render(symbol, 18, colour, devicePixelRatioF())));
        line->addWidget(icon);
        m_time = new PanelLabel(noTime, PanelText::font(16, QFont::Medium), PanelInk::primary());
        line->addWidget(m_time);
        line->addStretch();
        column->addLayout(line);
    }

    void setTime(const QString &text) { m_time->setText(text); }
    QString time() const { return m_time->text(); }

protected:
    void paintEvent(QPaintEvent *) override { fillCard(*this); }

private:
    PanelLabel *m_time;
};

class CalendarInfoColumn::YiJiRow : public QWidget {
public:
    YiJiRow()
    {
        auto *row = new QHBoxLayout(this);
        row->setContentsMargins(12, 9, 12, 9);
        row->setSpacing(12);
        m_yi = addGroup(*row, QStringLiteral("宜"), PanelInk::rgb(0.44, 0.81, 0.59));
        // Half a point wide: one pixel at half strength.
        row->addWidget(PanelRule::vertical(PanelInk::white(0.14 / 2), 20));
        m_ji = addGroup(*row, QStringLiteral("忌"), PanelInk::rgb(0.88, 0.48, 0.48));
        row->addStretch();
    }

    void setItems(const Almanac::YiJi &advice)
    {
        m_yi->setText(advice.yi.mid(0, 3).join(itemSeparator));
        m_ji->setText(advice.ji.mid(0, 2).join(itemSeparator));
    }
    QString yi() const { return m_yi->text(); }
    QString ji() const { return m_ji->text(); }

protected:
    void paintEvent(QPaintEvent *) override { fillCard(*this); }

private:
    static PanelLabel *addGroup(QHBoxLayout &row, const QString &marker, const QColor &colour)
    {
        auto *group = new QHBoxLayout;
        group->setSpacing(7);
        group->addWidget(new PanelLabel(marker, PanelText::font(11, QFont::Medium), colour));
        auto *items = new PanelLabel({}, PanelText::font(12, QFont::Normal), PanelInk::white(0.78));
        group->addWidget(items);
        row.addLayout(group);
        return items;
    }

    PanelLabel *m_yi;
    PanelLabel *m_ji;
};

CalendarInfoColumn::CalendarInfoColumn(Sources sources, QWidget *parent)
    : QWidget(parent)
    , m_sources(std::move(sources))
    , m_location(new DeviceLocation(m_sources.positions, this))
    , m_moon(new MoonDisc(m_sources.scheduler, m_sources.reduceMotion))
    , m_clock(new PanelLabel(clockText(m_sources.scheduler.now()), clockFont(), PanelInk::white(0.66)))
    , m_yiJi(new YiJiRow)
{
    setAttribute(Qt::WA_TranslucentBackground);
    auto *stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(0);
    stack->addWidget(m_moon);
    stack->addSpacing(10);
    m_clock->setAlignment(Qt::AlignCenter);
    stack->addWidget(m_clock);
    stack->addSpacing(14);
    stack->addWidget(PanelRule::horizontal(PanelInk::white(0.1)));
    stack->addSpacing(14);
    stack->addWidget(makeIdentity());
    stack->addSpacing(14);
    stack->addWidget(makeSunCards());
    stack->addSpacing(10);
    stack->addWidget(m_yiJi);
    stack->addStretch();

    connect(&m_sources.model, &CalendarPanelModel::changed, this, &CalendarInfoColumn::refresh);
    connect(&m_sources.settings, &CalendarSettings::styleChanged, this, &CalendarInfoColumn::refresh);
    connect(&m_sources.weather, &WeatherSettings::placesChanged, this, &CalendarInfoColumn::refreshSun);
    connect(&m_sources.weather, &WeatherSettings::selectionChanged, this, &CalendarInfoColumn::refreshSun);
    connect(m_location, &DeviceLocation::changed, this, &CalendarInfoColumn::refreshSun);
    refresh();
}

CalendarInfoColumn::~CalendarInfoColumn()
{
    m_ticker.cancel();
}

QWidget *CalendarInfoColumn::makeIdentity()
{
    auto *identity = new QWidget;
    auto *row = new QHBoxLayout(identity);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    auto *left = new QVBoxLayout;
    left->setSpacing(1);
    m_day = new PanelLabel({}, PanelText::font(42, QFont::Light), PanelInk::primary());
    m_month = new PanelLabel({}, spaced(PanelText::font(10, QFont::Normal), 1), PanelInk::white(0.42));
    left->addWidget(m_day);
    left->addWidget(m_month);
    row->addLayout(left);
    auto *right = new QVBoxLayout;
    right->setSpacing(5);
    auto *weekLine = new QHBoxLayout;
    weekLine->setSpacing(6);
    m_weekday = new PanelLabel({}, PanelText::font(12, QFont::Normal), PanelInk::white(0.72));
    m_week = new WeekBadge;
    weekLine->addWidget(m_weekday);
    weekLine->addWidget(m_week);
    weekLine->addStretch();
    right->addLayout(weekLine);
    m_lunar = new PanelLabel({}, PanelText::font(11, QFont::Normal), PanelInk::white(0.5));
    right->addWidget(m_lunar);
    row->addLayout(right, 1);
    row->setAlignment(left, Qt::AlignVCenter);
    row->setAlignment(right, Qt::AlignVCenter);
    identity->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    return identity;
}

QWidget *CalendarInfoColumn::makeSunCards()
{
    auto *cards = new QWidget;
    auto *row = new QHBoxLayout(cards);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    m_rise = new SunCard(QStringLiteral("calendar.sunrise"), QStringLiteral("sunrise"), PanelInk::rgb(0.94, 0.77, 0.42));
    m_set = new SunCard(QStringLiteral("calendar.sunset"), QStringLiteral("sunset"), PanelInk::rgb(0.94, 0.64, 0.35));
    row->addWidget(m_rise, 1);
    row->addWidget(m_set, 1);
    return cards;
}

std::optional<platform::GeoCoordinate> CalendarInfoColumn::sunCoord(const std::optional<platform::GeoCoordinate> &device,
                                                                    const WeatherSettings &weather)
{
    if (device)
        return device;
    const WeatherDestination page = weather.current();
    if (const auto &place = page.place())
        return platform::GeoCoordinate{place->latitude, place->longitude};
    if (!weather.places().empty())
        return platform::GeoCoordinate{weather.places().front().latitude, weather.places().front().longitude};
    return std::nullopt;
}

QString CalendarInfoColumn::clockText(double secondsSinceEpoch)
{
    const QTime time = QDateTime::fromMSecsSinceEpoch(std::llround(secondsSinceEpoch * 1000)).time();
    return QString::asprintf("%02d:%02d:%02d", time.hour(), time.minute(), time.second());
}

void CalendarInfoColumn::setLive(bool live)
{
    m_ticker.cancel();
    if (!live)
        return;
    tick();
    m_ticker = m_sources.scheduler.every(1.0, [this] { tick(); });
    m_location->refreshIfAuthorized();
}

void CalendarInfoColumn::tick()
{
    m_clock->setText(clockText(m_sources.scheduler.now()));
}

void CalendarInfoColumn::refresh()
{
    const QDateTime &selected = m_sources.model.selected();
    const QDate date = selected.toLocalTime().date();
    const int month = date.isValid() ? date.month() : 1;
    m_day->setText(QString::number(date.isValid() ? date.day() : 1));
    m_month->setText(QString::number(month) + QStringLiteral(" 月 · ") + enMonths.at((month - 1) % 12));
    m_weekday->setText(CalendarTexts::weekday(selected, L10n::currentCode()));
    m_week->setText(L(QStringLiteral("calendar.weekN"), Almanac::isoWeek(selected)));
    const bool chinese = m_sources.settings.usesChinese();
    m_lunar->setVisible(chinese);
    m_lunar->setText(chinese ? LunarCalendar::ganzhiYear(selected).remove(QStringLiteral("年")) + QStringLiteral("·")
                                   + LunarCalendar::zodiacSign(selected) + itemSeparator + m_sources.model.selectedLunar()
                             : QString());
    m_yiJi->setVisible(chinese);
    if (chinese)
        m_yiJi->setItems(Almanac::yiJi(selected));
    m_moon->setLunarDay(LunarCalendar::lunar(selected).day);
    refreshSun();
}

void CalendarInfoColumn::refreshSun()
{
    const auto place = sunCoord(m_location->coordinate(), m_sources.weather);
    const Almanac::SunTimes times =
        place ? Almanac::sunTimes(m_sources.model.selected(), place->latitude, place->longitude) : Almanac::SunTimes{};
    m_rise->setTime(hourMinute(times.rise));
    m_set->setTime(hourMinute(times.set));
}

QString CalendarInfoColumn::clock() const { return m_clock->text(); }
QString CalendarInfoColumn::dayText() const { return m_day->text(); }
QString CalendarInfoColumn::monthLine() const { return m_month->text(); }
QString CalendarInfoColumn::weekdayText() const { return m_weekday->text(); }
QString CalendarInfoColumn::weekBadge() const { return m_week->text(); }
QString CalendarInfoColumn::lunarLine() const { return m_lunar->text(); }
QString CalendarInfoColumn::sunrise() const { return m_rise->time(); }
QString CalendarInfoColumn::sunset() const { return m_set->time(); }
bool CalendarInfoColumn::showsYiJi() const { return !m_yiJi->isHidden(); }
QString CalendarInfoColumn::yiText() const { return m_yiJi->yi(); }
QString CalendarInfoColumn::jiText() const { return m_yiJi->ji(); }

} // namespace tavrix
