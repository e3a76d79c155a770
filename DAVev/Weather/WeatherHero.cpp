#include "DAVev/Weather/WeatherHero.h"

#include "DAVev/Panel/PanelInk.h"
#include "DAVev/Panel/PanelLabel.h"
#include "DAVev/Panel/PanelPlainButton.h"
#include "DAVev/Panel/PanelSpinner.h"
#include "DAVev/Panel/PanelText.h"
#include "DAVev/Panel/SymbolBadge.h"
#include "DAVev/Weather/WeatherInk.h"
#include "DAVev/Weather/WeatherPageText.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace tavrix {

WeatherHero::WeatherHero(const Content &content, platform::Scheduler &scheduler, std::function<void()> openManager, QWidget *parent)
    : QWidget(parent), m_condition(content.snapshot.condition)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(18, 18, 18, 18);
    column->setSpacing(6);
    column->addWidget(makeTopRow(content, std::move(openManager)));
    column->addWidget(makeTemperatureRow(content));
    if (content.updated)
        column->addWidget(makeUpdatedRow(content, scheduler));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

QGradientStops WeatherHero::gradientStops() const
{
    const auto [first, second] = WeatherInk::headGradient(m_condition);
    return {{0, first}, {1, second}};
}

QWidget *WeatherHero::makeTopRow(const Content &content, std::function<void()> openManager)
{
    auto *placeFace = new QWidget;
    auto *placeRow = new QHBoxLayout(placeFace);
    placeRow->setContentsMargins(0, 0, 0, 0);
    placeRow->setSpacing(5);
    placeRow->addWidget(SymbolBadge::plain(content.savedPlace ? QStringLiteral("mappin.circle.fill") : QStringLiteral("location.fill"), 11, Qt::white));
    placeRow->addWidget(new PanelLabel(content.snapshot.place, PanelText::font(16, QFont::DemiBold), Qt::white));
    placeRow->addWidget(SymbolBadge::plain(QStringLiteral("chevron.down"), 10, PanelInk::white(0.7)));
    auto *place = new PanelPlainButton(placeFace, std::move(openManager));

    auto *texts = new QVBoxLayout;
    texts->setSpacing(3);
    texts->addWidget(place, 0, Qt::AlignLeft);
    texts->addWidget(new PanelLabel(WeatherPageText::conditionLine(content.snapshot), PanelText::font(12, QFont::Normal),
                                    PanelInk::secondary()));

    auto *row = new QWidget;
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addLayout(texts);
    layout->addStretch();
    layout->addWidget(SymbolBadge::plain(content.snapshot.condition.symbol(), 40, Qt::white), 0, Qt::AlignTop);
    return row;
}

QWidget *WeatherHero::makeTemperatureRow(const Content &content)
{
    auto *row = new QWidget;
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    layout->addWidget(new PanelLabel(QString::number(content.snapshot.temp), PanelText::font(68, QFont::Medium), Qt::white), 0,
                      Qt::AlignTop);
    auto *unit = new PanelLabel(WeatherPageText::unitSymbol(content.fahrenheit), PanelText::font(24, QFont::Medium), PanelInk::white(0.65));
    unit->setContentsMargins(0, 8, 0, 0);
    layout->addWidget(unit, 0, Qt::AlignTop);
    layout->addStretch();
    return row;
}

QWidget *WeatherHero::makeUpdatedRow(const Content &content, platform::Scheduler &scheduler)
{
    auto *row = new QWidget;
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(5);
    if (content.refreshing)
        layout->addWidget(new PanelSpinner(10, Qt::white, scheduler));
    layout->addWidget(new PanelLabel(*content.updated, PanelText::font(10, QFont::Normal), PanelInk::white(0.55)));
    layout->addStretch();
    return row;
}

void WeatherHero::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    QLinearGradient gradient(rect().topLeft(), rect().bottomRight());
    gradient.setStops(gradientStops());
    painter.fillRect(rect(), gradient);
}

} // namespace tavrix
