#include "DAVev/Calendar/CalendarPanelView.h"
#include "DAVev/Panel/LayoutReset.h"

#include "DAVev/Calendar/CalendarInfoColumn.h"
#include "DAVev/Calendar/CalendarPanelModel.h"
#include "DAVev/Calendar/CalendarSettings.h"
#include "DAVev/Calendar/CalendarTexts.h"
#include "DAVev/Calendar/DateNavigatorPopover.h"
#include "DAVev/Calendar/DayCell.h"
#include "DAVev/Calendar/LunarCalendar.h"
#include "DAVev/Core/L10n.h"
#include "DAVev/Core/LocalizationManager.h"
#include "DAVev/Panel/CrossfadeOverlay.h"
#include "DAVev/Panel/PaintedButton.h"
#include "DAVev/Panel/PanelGlow.h"
#include "DAVev/Panel/PanelInk.h"
#include "DAVev/Panel/PanelLabel.h"
#include "DAVev/Panel/PanelRule.h"
#include "DAVev/Panel/PanelShape.h"
#include "DAVev/Panel/PanelText.h"
#include "DAVev/Panel/Spring.h"
#include "DAVev/Panel/SymbolIcon.h"
#include "Platform/Runtime/Scheduler.h"

#include <QFontMetricsF>
#include <QGraphicsProxyWidget>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QGridLayout>
#include <QHash>
#include <QPainter>
#include <QVBoxLayout>

namespace tavrix {

namespace {

constexpr int columnSpacing = 4;
const PanelGlow::Look todayGlow{PanelInk::withOpacity(PanelInk::accent(), 0.45), 7, 0};
constexpr double glowMargin = 2 * 7;
const char *const weekdayKeys[] = {"cal.wd.sun", "cal.wd.mon", "cal.wd.tue", "cal.wd.wed", "cal.wd.thu", "cal.wd.fri", "cal.wd.sat"};

QFont titleFont()
{
    return PanelText::font(22, QFont::DemiBold);
}

// Where a point of a widget lies on the screen, also when the widget is drawn through the
// panel card's graphics scene.
QPoint globalPoint(const QWidget &widget, const QPoint &point)
{
    const QWidget *top = widget.window();
    const QGraphicsProxyWidget *proxy = top->graphicsProxyWidget();
    if (!proxy || !proxy->scene() || proxy->scene()->views().isEmpty())
        return widget.mapToGlobal(point);
    const QGraphicsView *view = proxy->scene()->views().constFirst();
    const QPointF scene = proxy->mapToScene(QPointF(widget.mapTo(top, point)));
    return view->viewport()->mapToGlobal(view->mapFromScene(scene));
}

PaintedButton *navButton(const QString &symbol, std::function<void()> action)
{
    return new PaintedButton(
        {24, 24},
        [symbol](QPainter &painter, const QRectF &area, const QString &) {
            const QImage icon = SymbolIcon::render(symbol, 15, PanelInk::secondary(), painter.device()->devicePixelRatioF());
            painter.drawImage(area.center() - QPointF(7.5, 7.5), icon);
        },
        std::move(action));
}

// A 7 × 7 dot in a legend item's ink.
class LegendDot : public QWidget {
public:
    explicit LegendDot(const QColor &ink) : m_ink(ink) { setFixedSize(7, 7); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(m_ink);
        painter.drawEllipse(QRectF(rect()));
    }

private:
    QColor m_ink;
};

} // namespace

const Spring CalendarPanelView::cellTapSpring{0.25, 0.7};

// The 6 × 7 cells, with today's glow drawn beneath them so that it may spread past its cell.
class CalendarPanelView::DayGrid : public QWidget {
public:
    explicit DayGrid(platform::Scheduler &scheduler, std::array<DayCell *, 42> &cells)
    {
        setAttribute(Qt::WA_TranslucentBackground);
        auto *layout = new QGridLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setHorizontalSpacing(columnSpacing);
        layout->setVerticalSpacing(columnSpacing);
        for (int i = 0; i < CalendarPanelModel::cellCount; ++i) {
            cells[i] = new DayCell(scheduler);
            layout->addWidget(cells[i], i / 7, i % 7);
        }
        m_cells = &cells;
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        for (const DayCell *cell : *m_cells) {
            if (!cell->cell().isToday)
                continue;
            const QRectF area = QRectF(cell->geometry()).adjusted(-glowMargin, -glowMargin, glowMargin, glowMargin);
            QPainter(this).drawImage(area.topLeft(), glow(cell->size(), devicePixelRatioF()));
        }
    }

private:
    // Blurred once per cell size.
    static QImage glow(const QSize &cellSize, double ratio)
    {
        static QHash<QString, QImage> rendered;
        const QString key = QStringLiteral("%1x%2@%3").arg(cellSize.width()).arg(cellSize.height()).arg(ratio);
        auto found = rendered.find(key);
        if (found == rendered.end()) {
            const QSize canvas = cellSize + QSize(2 * glowMargin, 2 * glowMargin);
            const QRectF inner = QRectF(QPointF(glowMargin, glowMargin), QSizeF(cellSize)).adjusted(2, 2, -2, -2);
            found = rendered.insert(key, PanelGlow::render(canvas, ratio, PanelShape::continuousRect(inner, DayCell::cornerRadius), todayGlow));
        }
        return *found;
    }

    std::array<DayCell *, 42> *m_cells;
};

CalendarPanelView::CalendarPanelView(Sources sources, QWidget *parent) : QWidget(parent), m_sources(std::move(sources))
{
    setAttribute(Qt::WA_TranslucentBackground);
    setFixedSize(contentSize);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    build();
    connect(&m_sources.model, &CalendarPanelModel::changed, this, &CalendarPanelView::refresh);
    connect(&m_sources.settings, &CalendarSettings::styleChanged, this, [this] {
        refresh();
        refreshLegend();
    });
    connect(&m_sources.localization, &LocalizationManager::languageChanged, this, &CalendarPanelView::build);
}

CalendarPanelView::~CalendarPanelView()
{
    closeNavigator();
}

void CalendarPanelView::build()
{
    closeNavigator();
    delete m_content;
    m_content = new QWidget;
    auto *row = new QHBoxLayout(m_content);
    row->setContentsMargins(edgeInset, edgeInset, edgeInset, edgeInset);
    row->setSpacing(0);
    row->addWidget(makeMonthPage(), 0, Qt::AlignTop);
    row->addSpacing(16);
    row->addWidget(PanelRule::vertical(PanelInk::white(0.1)));
    row->addSpacing(16);
    m_column = new CalendarInfoColumn({m_sources.model, m_sources.settings, m_sources.weather, m_sources.positions,
                                       m_sources.scheduler, m_sources.reduceMotion});
    row->addWidget(m_column, 1);
    layout()->addWidget(m_content);
    refresh();
    refreshLegend();
    m_column->setLive(m_live);
}

QWidget *CalendarPanelView::makeMonthPage()
{
    m_page = new QWidget;
    m_page->setFixedWidth(pageWidth);
    auto *stack = new QVBoxLayout(m_page);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(0);
    stack->addWidget(makeHeader());
    stack->addSpacing(12);
    stack->addWidget(makeWeekdayRow());
    stack->addSpacing(8);
    m_grid = new DayGrid(m_sources.scheduler, m_cells);
    for (int i = 0; i < CalendarPanelModel::cellCount; ++i)
        connect(m_cells[i], &QAbstractButton::clicked, this, [this, i] { tapCell(i); });
    stack->addWidget(m_grid);
    m_gridFade = new CrossfadeOverlay(*m_grid, m_sources.scheduler, {});
    stack->addSpacing(8);
    m_legend = makeLegend();
    stack->addWidget(m_legend);
    stack->addStretch();
    return m_page;
}

QWidget *CalendarPanelView::makeHeader()
{
    auto *header = new QWidget;
    auto *row = new QHBoxLayout(header);
    row->setContentsMargins(0, 0, 0, 0);
    auto *titleBlock = new QVBoxLayout;
    titleBlock->setSpacing(2);
    m_title = new PaintedButton(
        {10, 30},
        [](QPainter &painter, const QRectF &area, const QString &text) {
            painter.setFont(titleFont());
            painter.setPen(Qt::white);
            painter.drawText(area, Qt::AlignLeft | Qt::AlignVCenter, text);
            const QImage chevron = SymbolIcon::render(QStringLiteral("chevron.down"), 11, PanelInk::tertiary(),
                                                      painter.device()->devicePixelRatioF());
            painter.drawImage(QPointF(area.right() - 11, area.center().y() - 5.5), chevron);
        },
        [this] { toggleNavigator(); });
    titleBlock->addWidget(m_title);
    m_cycleYear = new PanelLabel({}, PanelText::font(12, QFont::Normal), PanelInk::tertiary());
    titleBlock->addWidget(m_cycleYear);
    row->addLayout(titleBlock);
    row->addStretch();
    auto *navigation = new QHBoxLayout;
    navigation->setSpacing(12);
    m_back = navButton(QStringLiteral("chevron.left"), [this] { changeMonth([this] { m_sources.model.step(-1); }, false); });
    m_forward = navButton(QStringLiteral("chevron.right"), [this] { changeMonth([this] { m_sources.model.step(1); }, false); });
    const QString todayText = L("calendar.today");
    const QFont todayFont = PanelText::font(13, QFont::Normal);
    m_today = new PaintedButton(
        {int(std::ceil(QFontMetricsF(todayFont).horizontalAdvance(todayText))) + 2, 24},
        [todayFont](QPainter &painter, const QRectF &area, const QString &text) {
            painter.setFont(todayFont);
            painter.setPen(PanelInk::secondary());
            painter.drawText(area, Qt::AlignCenter, text);
        },
        [this] { changeMonth([this] { m_sources.model.goToday(); }, false); });
    m_today->setText(todayText);
    navigation->addWidget(m_back);
    navigation->addWidget(m_today);
    navigation->addWidget(m_forward);
    row->addLayout(navigation);
    row->setAlignment(navigation, Qt::AlignTop);
    return header;
}

QWidget *CalendarPanelView::makeWeekdayRow()
{
    auto *labels = new QWidget;
    auto *row = new QHBoxLayout(labels);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(columnSpacing);
    for (PanelLabel *&label : m_weekdays) {
        label = new PanelLabel({}, PanelText::font(11, QFont::Medium), PanelInk::tertiary());
        label->setAlignment(Qt::AlignCenter);
        row->addWidget(label, 1);
    }
    return labels;
}

QWidget *CalendarPanelView::makeLegend()
{
    auto *legend = new QWidget;
    auto *row = new QHBoxLayout(legend);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(14);
    return legend;
}

void CalendarPanelView::refreshLegend()
{
    auto *row = static_cast<QHBoxLayout *>(m_legend->layout());
    LayoutReset::clear(*row);
    const auto addItem = [row](const QColor &ink, const char *key) {
        auto *item = new QWidget;
        item->setObjectName(QString::fromLatin1(key));
        auto *line = new QHBoxLayout(item);
        line->setContentsMargins(0, 0, 0, 0);
        line->setSpacing(5);
        line->addWidget(new LegendDot(ink));
        line->addWidget(new PanelLabel(L(QString::fromLatin1(key)), PanelText::font(11, QFont::Normal), PanelInk::tertiary()));
        row->addWidget(item);
    };
    if (m_sources.settings.usesChinese()) {
        addItem(PanelInk::term(), "calendar.legend.term");
        addItem(PanelInk::festival(), "calendar.legend.festival");
    } else {
        addItem(PanelInk::festival(), "calendar.legend.holiday");
    }
    row->addStretch();
}

void CalendarPanelView::refresh()
{
    const CalendarPanelModel &model = m_sources.model;
    const QString title = model.monthTitle();
    m_title->setLabel(title, QFontMetricsF(titleFont()).horizontalAdvance(title) + 5 + 11);
    const bool chinese = m_sources.settings.usesChinese();
    m_cycleYear->setVisible(chinese);
    m_cycleYear->setText(chinese ? LunarCalendar::ganzhiYear(model.anchor()) : QString());
    const int first = model.firstWeekday();
    for (int i = 0; i < 7; ++i) {
        const int weekday = (first - 1 + i) % 7; // 0 = Sunday
        m_weekdays[i]->setText(L(QString::fromLatin1(weekdayKeys[weekday])));
        m_weekdays[i]->setColour(weekday == 0 || weekday == 6 ? PanelInk::weekend() : PanelInk::tertiary());
    }
    const std::vector<CalendarPanelModel::Cell> cells = model.cells();
    for (int i = 0; i < CalendarPanelModel::cellCount; ++i)
        m_cells[i]->setCell(i < int(cells.size()) ? cells[i] : CalendarPanelModel::Cell{i});
    m_grid->update();
}

void CalendarPanelView::changeMonth(const std::function<void()> &change, bool tap)
{
    const bool animated = !(m_sources.reduceMotion && m_sources.reduceMotion());
    if (animated)
        m_gridFade->capture();
    change();
    if (animated)
        m_gridFade->run(tap ? PanelTween::Curve::springing(cellTapSpring) : PanelTween::Curve::easeInOut(monthChangeDuration));
}

void CalendarPanelView::tapCell(int index)
{
    const CalendarPanelModel::Cell &cell = m_cells[index]->cell();
    if (!cell.date)
        return;
    const QDateTime date = *cell.date;
    if (cell.isOutOfMonth)
        changeMonth([this, date] { m_sources.model.jump(date); }, true);
    else
        changeMonth([this, date] { m_sources.model.select(date); }, true);
}

void CalendarPanelView::toggleNavigator()
{
    if (m_navigator)
        closeNavigator();
    else
        openNavigator();
}

void CalendarPanelView::openNavigator()
{
    CalendarPanelModel &model = m_sources.model;
    const QDate today = QDateTime::fromSecsSinceEpoch(qint64(m_sources.scheduler.now())).date();
    DateNavigatorPopover::Setup setup{model.year(), model.month(), m_sources.settings.usesChinese(), today,
                                      CalendarTexts::shortMonths(m_sources.settings.systemLocale()), m_sources.reduceMotion};
    const QPointer<CalendarPanelView> self(this);
    DateNavigatorPopover::Callbacks callbacks{
        [self](int year, int month) {
            if (!self)
                return;
            self->changeMonth([self, year, month] { self->m_sources.model.jump(year, month); }, false);
            self->closeNavigator();
        },
        [self] {
            if (!self)
                return;
            self->changeMonth([self] { self->m_sources.model.goToday(); }, false);
            self->closeNavigator();
        },
    };
    // A window of its own: a child popup of a widget in the card would be drawn inside the card.
    m_navigator = new DateNavigatorPopover(std::move(setup), std::move(callbacks), m_sources.scheduler);
    connect(m_navigator, &DateNavigatorPopover::dismissed, this, [this] { m_navigator = nullptr; });
    m_navigator->popUp(globalPoint(*m_title, QPoint(m_title->width() / 2, m_title->height())));
}

void CalendarPanelView::closeNavigator()
{
    if (DateNavigatorPopover *navigator = m_navigator) {
        m_navigator = nullptr;
        navigator->close();
    }
}

void CalendarPanelView::setLive(bool live)
{
    m_live = live;
    m_column->setLive(live);
    if (!live)
        closeNavigator();
}

QString CalendarPanelView::weekdayLabel(int column) const { return m_weekdays.at(column)->text(); }
QString CalendarPanelView::cycleYearLine() const { return m_cycleYear->isHidden() ? QString() : m_cycleYear->text(); }
QWidget &CalendarPanelView::grid() const { return *m_grid; }
QAbstractButton &CalendarPanelView::titleButton() const { return *m_title; }
QAbstractButton &CalendarPanelView::backButton() const { return *m_back; }
QAbstractButton &CalendarPanelView::forwardButton() const { return *m_forward; }
QAbstractButton &CalendarPanelView::todayButton() const { return *m_today; }
bool CalendarPanelView::isMonthChanging() const { return m_gridFade->isRunning(); }

QStringList CalendarPanelView::legend() const
{
    QStringList keys;
    for (const QWidget *item : m_legend->findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
        if (!item->objectName().isEmpty())
            keys << item->objectName();
    return keys;
}

} // namespace tavrix
