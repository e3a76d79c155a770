#include "DAVev/Calendar/DateNavigatorPopover.h"

#include "DAVev/Calendar/NavChip.h"
#include "DAVev/Core/L10n.h"
#include "DAVev/Panel/CrossfadeOverlay.h"
#include "DAVev/Panel/PaintedButton.h"
#include "DAVev/Panel/PanelInk.h"
#include "DAVev/Panel/PanelRule.h"
#include "DAVev/Panel/PanelShape.h"
#include "DAVev/Panel/PanelText.h"
#include "DAVev/Panel/SymbolIcon.h"

#include <QFontMetricsF>
#include <QGridLayout>
#include <QPainter>
#include <QVBoxLayout>

#include <algorithm>

namespace tavrix {

namespace {

constexpr int inset = 16;

QFont navigatorTitleFont()
{
    return PanelText::font(16, QFont::DemiBold);
}

PaintedButton *chevron(const QString &symbol, std::function<void()> action)
{
    return new PaintedButton(
        {30, 30},
        [symbol](QPainter &painter, const QRectF &area, const QString &) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(PanelInk::surface());
            painter.drawEllipse(area);
            const QImage icon = SymbolIcon::render(symbol, 13, PanelInk::secondary(), painter.device()->devicePixelRatioF());
            painter.drawImage(area.center() - QPointF(6.5, 6.5), icon);
        },
        std::move(action));
}

} // namespace

DateNavigatorPopover::DateNavigatorPopover(Setup setup, Callbacks callbacks, platform::Scheduler &scheduler, QWidget *parent)
    : PanelPopover(parent)
    , m_setup(std::move(setup))
    , m_callbacks(std::move(callbacks))
    , m_browseYear(m_setup.year)
    , m_pageStart(pageStartOf(m_setup.year))
    , m_scheduler(scheduler)
{
    setFixedWidth(contentWidth);
    auto *stack = new QVBoxLayout(this);
    stack->setContentsMargins(contentMargins(inset));
    stack->setSpacing(12);
    stack->addWidget(makeHeader());
    stack->addWidget(makePage());
    stack->addWidget(PanelRule::horizontal(PanelInk::hairline()));
    auto *today = new PaintedButton(
        {contentWidth - 2 * inset, 30},
        [](QPainter &painter, const QRectF &area, const QString &text) {
            painter.fillPath(PanelShape::continuousRect(area, 8), PanelInk::accentDim());
            painter.setFont(PanelText::font(12, QFont::Medium));
            painter.setPen(PanelInk::accent());
            painter.drawText(area, Qt::AlignCenter, text);
        },
        [this] { m_callbacks.onToday(); });
    today->setText(L("calendar.today"));
    m_today = today;
    stack->addWidget(today);
    m_pageFade = new CrossfadeOverlay(*m_page, m_scheduler, {ground(), 0.96});
    refresh();
    fitToContent();
}

DateNavigatorPopover::~DateNavigatorPopover() = default;

int DateNavigatorPopover::pageStartOf(int year)
{
    return year - ((year % 12) + 12) % 12;
}

QWidget *DateNavigatorPopover::makeHeader()
{
    auto *header = new QWidget;
    auto *row = new QHBoxLayout(header);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    m_back = chevron(QStringLiteral("chevron.left"), [this] { step(-1); });
    m_forward = chevron(QStringLiteral("chevron.right"), [this] { step(1); });
    m_title = new PaintedButton(
        {10, 30},
        [](QPainter &painter, const QRectF &area, const QString &text) {
            painter.setFont(navigatorTitleFont());
            painter.setPen(Qt::white);
            painter.drawText(area, Qt::AlignCenter, text);
        },
        [this] { toggleMode(); });
    row->addWidget(m_back);
    row->addStretch();
    row->addWidget(m_title);
    row->addStretch();
    row->addWidget(m_forward);
    return header;
}

QWidget *DateNavigatorPopover::makePage()
{
    m_page = new QWidget;
    auto *grid = new QGridLayout(m_page);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(7);
    for (int i = 0; i < 12; ++i) {
        m_chips[i] = new NavChip(m_scheduler);
        connect(m_chips[i], &QAbstractButton::clicked, this, [this, i] { chipClicked(i); });
        grid->addWidget(m_chips[i], i / 4, i % 4);
    }
    return m_page;
}

QString DateNavigatorPopover::title() const
{
    if (m_mode == Mode::year)
        return QString::number(m_pageStart) + QStringLiteral("–") + QString::number(std::min(m_pageStart + 11, hi));
    return QString::number(m_browseYear) + (m_setup.chinese ? QStringLiteral(" 年") : QString());
}

QAbstractButton &DateNavigatorPopover::titleButton() const
{
    return *m_title;
}

bool DateNavigatorPopover::isSwitchingPage() const
{
    return m_pageFade->isRunning();
}

bool DateNavigatorPopover::animates() const
{
    return !(m_setup.reduceMotion && m_setup.reduceMotion());
}

// Paging is not animated.
void DateNavigatorPopover::step(int direction)
{
    if (m_mode == Mode::month)
        m_browseYear = std::clamp(m_browseYear + direction, lo, hi);
    else
        m_pageStart = std::clamp(m_pageStart + 12 * direction, lo, hi - 11);
    refresh();
}

void DateNavigatorPopover::toggleMode()
{
    switchPage([this] {
        if (m_mode == Mode::year) {
            m_mode = Mode::month;
            return;
        }
        // Not clamped: 1900 opens on 1896-1907, its first four years dimmed.
        m_pageStart = pageStartOf(m_browseYear);
        m_mode = Mode::year;
    });
}

void DateNavigatorPopover::showYear(int year)
{
    switchPage([this, year] {
        m_browseYear = year;
        m_mode = Mode::month;
    });
}

void DateNavigatorPopover::switchPage(const std::function<void()> &change)
{
    const bool animated = animates();
    if (animated)
        m_pageFade->capture();
    change();
    refresh();
    if (animated)
        m_pageFade->run(PanelTween::Curve::easeInOut(pageSwitchDuration));
}

void DateNavigatorPopover::chipClicked(int index)
{
    if (m_mode == Mode::month) {
        m_callbacks.onPick(m_browseYear, index + 1);
        return;
    }
    const int year = m_pageStart + index;
    if (year >= lo && year <= hi)
        showYear(year);
}

QString DateNavigatorPopover::monthLabel(int month) const
{
    if (m_setup.chinese)
        return QString::number(month) + QStringLiteral("月");
    return month <= m_setup.shortMonths.size() ? m_setup.shortMonths.at(month - 1) : QString::number(month);
}

void DateNavigatorPopover::refresh()
{
    const QString titleText = title();
    m_title->setLabel(titleText, QFontMetricsF(navigatorTitleFont()).horizontalAdvance(titleText) + 4);
    for (int i = 0; i < 12; ++i) {
        if (m_mode == Mode::month) {
            const int month = i + 1;
            m_chips[i]->set(monthLabel(month), m_browseYear == m_setup.year && month == m_setup.month,
                            m_browseYear == m_setup.today.year() && month == m_setup.today.month(), false);
        } else {
            const int year = m_pageStart + i;
            m_chips[i]->set(QString::number(year), year == m_setup.year, year == m_setup.today.year(), year < lo || year > hi);
        }
    }
}

} // namespace tavrix
