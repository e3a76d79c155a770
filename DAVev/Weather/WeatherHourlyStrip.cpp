#include "DAVev/Weather/WeatherHourlyStrip.h"

#include "DAVev/Core/L10n.h"
#include "DAVev/Panel/PanelInk.h"
#include "DAVev/Panel/PanelLabel.h"
#include "DAVev/Panel/PanelShape.h"
#include "DAVev/Panel/PanelText.h"
#include "DAVev/Panel/SymbolBadge.h"
#include "DAVev/Weather/WeatherPageText.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace tavrix {

namespace {

QWidget *column(const HourPoint &hour, int position, const QTimeZone &zone)
{
    auto *widget = new QWidget;
    widget->setFixedWidth(WeatherHourlyStrip::columnWidth);
    auto *layout = new QVBoxLayout(widget);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    const QString time = position == 0 ? L("weather.now") : WeatherPageText::hourText(hour.date, zone);
    layout->addWidget(new PanelLabel(time, PanelText::font(11, QFont::Normal), PanelInk::tertiary()), 0, Qt::AlignHCenter);
    auto *symbol = SymbolBadge::plain(hour.condition.symbol(), 17, PanelInk::white(0.9), 22);
    layout->addWidget(symbol, 0, Qt::AlignHCenter);
    layout->addWidget(new PanelLabel(WeatherPageText::degrees(hour.temp), PanelText::font(13, QFont::Normal), Qt::white), 0,
                      Qt::AlignHCenter);
    auto *precip = new PanelLabel(WeatherPageText::precipitation(hour.precip), PanelText::font(10, QFont::Normal), PanelInk::term());
    precip->setFixedHeight(12);
    precip->setAlignment(Qt::AlignCenter);
    layout->addWidget(precip);
    return widget;
}

} // namespace

WeatherHourlyStrip::WeatherHourlyStrip(const std::vector<HourPoint> &hours, const QTimeZone &zone,
                                       std::function<void(bool)> onPointerInside, QWidget *parent)
    : QScrollArea(parent), m_onPointerInside(std::move(onPointerInside))
{
    auto *row = new QWidget;
    row->setAttribute(Qt::WA_TranslucentBackground);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(6, 10, 6, 10);
    layout->setSpacing(0);
    const int count = std::min<int>(maxHours, int(hours.size()));
    for (int i = 0; i < count; ++i)
        layout->addWidget(column(hours[size_t(i)], i, zone));
    setWidget(row);
    row->setAutoFillBackground(false);
    setWidgetResizable(false);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    viewport()->setAutoFillBackground(false);
    row->adjustSize();
    setFixedHeight(row->sizeHint().height());
}

QList<QStringList> WeatherHourlyStrip::columnTexts() const
{
    QList<QStringList> out;
    for (const QWidget *columnWidget : widget()->findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
        QStringList texts;
        for (const QLabel *label : columnWidget->findChildren<PanelLabel *>())
            texts << label->text();
        out << texts;
    }
    return out;
}

void WeatherHourlyStrip::enterEvent(QEnterEvent *event)
{
    m_onPointerInside(true);
    QScrollArea::enterEvent(event);
}

void WeatherHourlyStrip::leaveEvent(QEvent *event)
{
    m_onPointerInside(false);
    QScrollArea::leaveEvent(event);
}

void WeatherHourlyStrip::hideEvent(QHideEvent *event)
{
    m_onPointerInside(false);
    QScrollArea::hideEvent(event);
}

void WeatherHourlyStrip::paintEvent(QPaintEvent *event)
{
    {
        QPainter painter(viewport());
        painter.setRenderHint(QPainter::Antialiasing);
        painter.fillPath(PanelShape::continuousRect(viewport()->rect(), 12), PanelInk::surface());
    }
    QScrollArea::paintEvent(event);
}

} // namespace tavrix
