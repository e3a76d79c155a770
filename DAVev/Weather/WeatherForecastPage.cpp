#include "DAVev/Weather/WeatherForecastPage.h"

#include "DAVev/Core/L10n.h"
#include "DAVev/Panel/PanelInk.h"
#include "DAVev/Panel/PanelLabel.h"
#include "DAVev/Panel/PanelSurface.h"
#include "DAVev/Panel/PanelText.h"
#include "DAVev/Panel/SymbolBadge.h"
#include "DAVev/Weather/WeatherDragPager.h"
#include "DAVev/Weather/WeatherHourlyStrip.h"
#include "DAVev/Weather/WeatherPageText.h"
#include "DAVev/Weather/WeatherRangeBar.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>

namespace tavrix {

namespace {

const char *const rowTextsProperty = "weatherTexts";

PanelLabel *boxed(const QString &text, double size, const QColor &colour, int width, Qt::Alignment alignment)
{
    auto *label = new PanelLabel(text, PanelText::font(size, QFont::Normal), colour);
    label->setFixedWidth(width);
    label->setAlignment(alignment | Qt::AlignVCenter);
    return label;
}

QWidget *dayRow(const DayPoint &day, int position, std::int64_t weekLo, std::int64_t weekHi, const QTimeZone &zone)
{
    auto *row = new QWidget;
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 7, 0, 7);
    layout->setSpacing(12);
    const QString label = position == 0 ? L("weather.today") : WeatherPageText::weekdayText(day.date, zone);
    layout->addWidget(boxed(label, 13, Qt::white, 52, Qt::AlignLeft));
    auto *symbol = SymbolBadge::plain(day.condition.symbol(), 16, PanelInk::white(0.9));
    auto *symbolBox = new QWidget;
    symbolBox->setFixedWidth(24);
    auto *symbolLayout = new QHBoxLayout(symbolBox);
    symbolLayout->setContentsMargins(0, 0, 0, 0);
    symbolLayout->addWidget(symbol, 0, Qt::AlignCenter);
    layout->addWidget(symbolBox);
    const QString low = WeatherPageText::degrees(day.lo);
    const QString high = WeatherPageText::degrees(day.hi);
    layout->addWidget(boxed(low, 12, PanelInk::secondary(), 36, Qt::AlignRight));
    layout->addWidget(new WeatherRangeBar(day.lo, day.hi, weekLo, weekHi), 1);
    layout->addWidget(boxed(high, 12, Qt::white, 36, Qt::AlignLeft));
    row->setProperty(rowTextsProperty, QStringList{label, low, high});
    return row;
}

QWidget *dailyList(const std::vector<DayPoint> &days, const QTimeZone &zone)
{
    std::int64_t weekLo = 0;
    std::int64_t weekHi = 1;
    if (!days.empty()) {
        weekLo = std::min_element(days.begin(), days.end(), [](const auto &a, const auto &b) { return a.lo < b.lo; })->lo;
        weekHi = std::max_element(days.begin(), days.end(), [](const auto &a, const auto &b) { return a.hi < b.hi; })->hi;
    }
    auto *list = new QWidget;
    auto *layout = new QVBoxLayout(list);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    for (size_t i = 0; i < days.size(); ++i)
        layout->addWidget(dayRow(days[i], int(i), weekLo, weekHi, zone));
    return list;
}

class StatCard : public PanelSurface {
public:
    explicit StatCard(const WeatherStat &stat) : PanelSurface({PanelInk::surface()}, 10)
    {
        auto *layout = new QVBoxLayout(this);
        layout->setContentsMargins(4, 10, 4, 10);
        layout->setSpacing(3);
        layout->addWidget(SymbolBadge::plain(stat.symbol, 13, PanelInk::secondary()), 0,
                          Qt::AlignHCenter);
        auto *value = new PanelLabel(stat.value, PanelText::font(14, QFont::Medium), Qt::white);
        value->setAlignment(Qt::AlignCenter);
        layout->addWidget(value);
        auto *label = new PanelLabel(L(stat.labelKey), PanelText::font(10, QFont::Normal), PanelInk::tertiary());
        label->setAlignment(Qt::AlignCenter);
        layout->addWidget(label);
        setProperty(rowTextsProperty, QStringList{stat.value, label->text()});
        fitValue(*value);
    }

private:
    // A value that does not fit shrinks down to 65 % of its size.
    static void fitValue(PanelLabel &value)
    {
        constexpr double cardText = 100 - 8 - 8;
        QFont font = value.font();
        const double full = font.pointSizeF();
        while (QFontMetricsF(font).horizontalAdvance(value.text()) > cardText && font.pointSizeF() > full * 0.65 + 0.01)
            font.setPointSizeF(std::max(full * 0.65, font.pointSizeF() - 0.25));
        value.setFont(font);
    }
};

QWidget *statsGrid(const WeatherSnapshot &snapshot, bool fahrenheit)
{
    auto *grid = new QWidget;
    auto *layout = new QGridLayout(grid);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    const auto stats = WeatherPageText::stats(snapshot, fahrenheit);
    for (int i = 0; i < int(stats.size()); ++i)
        layout->addWidget(new StatCard(stats[size_t(i)]), i / 3, i % 3);
    for (int column = 0; column < 3; ++column)
        layout->setColumnStretch(column, 1);
    return grid;
}

QList<QStringList> textsOf(const QWidget &container)
{
    QList<QStringList> out;
    for (const QWidget *child : container.findChildren<QWidget *>())
        if (const QVariant texts = child->property(rowTextsProperty); texts.isValid())
            out << texts.toStringList();
    return out;
}

} // namespace

WeatherForecastPage::WeatherForecastPage(const WeatherHero::Content &content, platform::Scheduler &scheduler, Actions actions,
                                         QWidget *parent)
    : QWidget(parent)
{
    const WeatherSnapshot &snapshot = content.snapshot;
    m_hero = new WeatherHero(content, scheduler, actions.openManager);
    new WeatherDragPager(*m_hero, actions.page);
    m_hourly = new WeatherHourlyStrip(snapshot.hours, snapshot.timeZone, actions.pointerOverHourly);
    m_daily = dailyList(snapshot.days, snapshot.timeZone);
    m_stats = statsGrid(snapshot, content.fahrenheit);

    auto *body = new QWidget;
    body->setAttribute(Qt::WA_TranslucentBackground);
    auto *bodyLayout = new QVBoxLayout(body);
    bodyLayout->setContentsMargins(16, 16, 16, 16);
    bodyLayout->setSpacing(16);
    bodyLayout->addWidget(m_hourly);
    bodyLayout->addWidget(m_daily);
    bodyLayout->addWidget(m_stats);
    auto *scroll = new QScrollArea;
    scroll->setWidget(body);
    body->setAutoFillBackground(false);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->viewport()->setAutoFillBackground(false);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_hero);
    layout->addWidget(scroll, 1);
}

QList<QStringList> WeatherForecastPage::dailyTexts() const
{
    return textsOf(*m_daily);
}

QList<QStringList> WeatherForecastPage::statTexts() const
{
    return textsOf(*m_stats);
}

} // namespace tavrix
