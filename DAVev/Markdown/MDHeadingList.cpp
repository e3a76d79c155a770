#include "DAVev/Markdown/MDHeadingList.h"

#include "DAVev/Core/L10n.h"
#include "DAVev/Markdown/MDLineChannel.h"
#include "DAVev/Panel/PanelInk.h"
#include "DAVev/Panel/PanelLabel.h"
#include "DAVev/Panel/PanelText.h"

#include <QScrollArea>
#include <QScrollBar>
#include <QSpacerItem>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace tavrix {

namespace {

// Each row shown into a visible column would lay the whole column out at once; paused, it is laid
// out once for all of them at the next turn.
class LayoutPause {
public:
    explicit LayoutPause(QLayout &layout) : m_layout(layout) { m_layout.setEnabled(false); }
    ~LayoutPause() { m_layout.setEnabled(true); }
    LayoutPause(const LayoutPause &) = delete;
    LayoutPause &operator=(const LayoutPause &) = delete;

private:
    QLayout &m_layout;
};

} // namespace

MDHeadingList::MDHeadingList(MDHeadingRow::Place place, MDLineChannel &scroll, std::function<void(const MDHeading &)> onPick, QWidget *parent)
    : QWidget(parent), m_place(place), m_scroll(scroll), m_onPick(std::move(onPick))
{
    auto *empty = new PanelLabel(L(QStringLiteral("md.outline.empty")), PanelText::font(12, QFont::Normal), PanelInk::secondary());
    empty->setAlignment(Qt::AlignCenter);
    m_empty = empty;
    m_scrollArea = new QScrollArea;
    m_scrollArea->setFrameShape(QFrame::NoFrame);
    m_scrollArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scrollArea->setWidgetResizable(true);
    m_scrollArea->viewport()->setAutoFillBackground(false);
    auto *column = new QWidget;
    m_column = new QVBoxLayout(column);
    m_column->setContentsMargins(8, 8, 8, 8);
    m_column->setSpacing(1);
    m_rest = new QSpacerItem(0, 0, QSizePolicy::Minimum, QSizePolicy::Fixed);
    m_column->addSpacerItem(m_rest);
    m_column->addStretch();
    m_scrollArea->setWidget(column);
    column->setAutoFillBackground(false);
    auto *stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->addWidget(m_empty, 1);
    stack->addWidget(m_scrollArea, 1);
    connect(&scroll, &MDLineChannel::lineChanged, this, [this] { markCurrent(); });
    connect(m_scrollArea->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { makeRowsInView(); });
    setHeadings({});
}

std::optional<qsizetype> MDHeadingList::currentIndex(const QList<MDHeading> &headings, double line)
{
    if (!std::isfinite(line))
        return std::nullopt;
    const double rounded = std::round(line);
    for (qsizetype i = headings.size() - 1; i >= 0; --i) {
        if (double(headings[i].line) <= rounded)
            return i;
    }
    return std::nullopt;
}

// Each heading is scanned afresh with a new id at every change of the text: rows are matched by
// what they show, so that typing changes only the rows around the edit, and the rest of a long
// list neither repaints nor lays out again.
void MDHeadingList::setHeadings(const QList<MDHeading> &headings)
{
    const auto alike = [](const MDHeading &a, const MDHeading &b) { return a.level == b.level && a.title == b.title; };
    const qsizetype common = std::min(m_headings.size(), headings.size());
    qsizetype before = 0;
    while (before < common && alike(m_headings[before], headings[before]))
        ++before;
    qsizetype after = 0;
    while (after < common - before && alike(m_headings[m_headings.size() - 1 - after], headings[headings.size() - 1 - after]))
        ++after;
    // The headings between `before` and `after` changed. Their rows made so far are reused in
    // order; the surplus is deleted at their end, and rows are made there only when rows of later
    // headings were made: the others come as the view needs them.
    const qsizetype oldEnd = m_headings.size() - after;
    const qsizetype newEnd = headings.size() - after;
    const qsizetype had = std::max<qsizetype>(0, std::min(m_rows.size(), oldEnd) - before);
    const qsizetype wanted = m_rows.size() > oldEnd ? newEnd - before : std::min(had, newEnd - before);
    const qsizetype changeAt = before + std::min(had, wanted);
    for (qsizetype i = changeAt; i < changeAt + had - wanted; ++i)
        delete m_rows[i];
    if (had > wanted)
        m_rows.remove(changeAt, had - wanted);
    {
        const LayoutPause pause(*m_column);
        for (qsizetype i = changeAt; i < changeAt + wanted - had; ++i)
            insertRow(i, headings[i]);
    }
    for (qsizetype i = 0; i < m_rows.size(); ++i)
        m_rows[i]->setHeading(headings[i]);
    m_headings = headings;
    makeRowsInView();
    keepRoomForTheRest();
    m_empty->setVisible(headings.isEmpty());
    m_scrollArea->setVisible(!headings.isEmpty());
    markCurrent();
}

bool MDHeadingList::showsEmptyText() const
{
    return !m_empty->isHidden();
}

void MDHeadingList::insertRow(qsizetype index, const MDHeading &heading)
{
    auto *row = new MDHeadingRow(heading, m_place);
    connect(row, &QAbstractButton::clicked, this, [this, row] {
        // A copy: the pick may close the list and its rows.
        const MDHeading picked = row->heading();
        m_onPick(picked);
    });
    m_rows.insert(index, row);
    m_column->insertWidget(int(index), row);
    // Shown now rather than at the next turn, as the layout would: until then the column would
    // count neither the row nor the room kept for it, and the scroll position could be cut back.
    row->show();
}

void MDHeadingList::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    makeRowsInView();
}

int MDHeadingList::rowHeight(qint64 level)
{
    int &measured = m_rowHeights.at(std::size_t(std::clamp<qint64>(level, 1, 6)));
    if (measured == 0)
        measured = MDHeadingRow::heightFor(m_place, level);
    return measured;
}

// Rows down to a view's height below the view's bottom, and never fewer than `madeAtOnce`.
void MDHeadingList::makeRowsInView()
{
    const int wanted = m_scrollArea->verticalScrollBar()->value() + 2 * height();
    const int spacing = m_column->spacing();
    int bottom = m_column->contentsMargins().top();
    for (const MDHeadingRow *row : std::as_const(m_rows))
        bottom += rowHeight(row->heading().level) + spacing;
    const qsizetype made = m_rows.size();
    const LayoutPause pause(*m_column);
    while (m_rows.size() < m_headings.size() && (m_rows.size() < madeAtOnce || bottom < wanted)) {
        const MDHeading &heading = m_headings[m_rows.size()];
        insertRow(m_rows.size(), heading);
        bottom += rowHeight(heading.level) + spacing;
    }
    if (m_rows.size() != made) {
        keepRoomForTheRest();
        markCurrent();
    }
}

// The headings without rows yet take the height their rows will have, so that the scroll range
// is the whole list's from the start.
void MDHeadingList::keepRoomForTheRest()
{
    int room = 0;
    for (qsizetype i = m_rows.size(); i < m_headings.size(); ++i)
        room += rowHeight(m_headings[i].level) + m_column->spacing();
    if (room == m_rest->sizeHint().height())
        return;
    m_rest->changeSize(0, room, QSizePolicy::Minimum, QSizePolicy::Fixed);
    m_column->invalidate();
}

void MDHeadingList::markCurrent()
{
    const std::optional<qsizetype> current = currentIndex(m_headings, m_scroll.line());
    for (qsizetype i = 0; i < m_rows.size(); ++i)
        m_rows[i]->setCurrent(current == i);
}

} // namespace tavrix
