#include "DAVev/Markdown/MDHeadingList.h"

#include "DAVev/Core/L10n.h"
#include "DAVev/Markdown/MDLineChannel.h"
#include "DAVev/Panel/PanelInk.h"
#include "DAVev/Panel/PanelLabel.h"
#include "DAVev/Panel/PanelText.h"

#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace tavrix {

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
    m_column->addStretch();
    m_scrollArea->setWidget(column);
    column->setAutoFillBackground(false);
    auto *stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->addWidget(m_empty, 1);
    stack->addWidget(m_scrollArea, 1);
    connect(&scroll, &MDLineChannel::lineChanged, this, [this] { markCurrent(); });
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
    const qsizetype common = std::min(m_rows.size(), headings.size());
    qsizetype before = 0;
    while (before < common && alike(m_rows[before]->heading(), headings[before]))
        ++before;
    qsizetype after = 0;
    while (after < common - before && alike(m_rows[m_rows.size() - 1 - after]->heading(), headings[headings.size() - 1 - after]))
        ++after;
    // The rows between `before` and `after` are reused in order; the surplus is made or deleted at their end.
    const qsizetype reused = common - before - after;
    const qsizetype changeAt = before + reused;
    if (m_rows.size() > headings.size()) {
        const qsizetype surplus = m_rows.size() - headings.size();
        for (qsizetype i = changeAt; i < changeAt + surplus; ++i)
            delete m_rows[i];
        m_rows.remove(changeAt, surplus);
    }
    for (qsizetype i = changeAt; m_rows.size() < headings.size(); ++i) {
        m_rows.insert(i, makeRow(headings[i]));
        m_column->insertWidget(int(i), m_rows[i]);
    }
    for (qsizetype i = 0; i < headings.size(); ++i)
        m_rows[i]->setHeading(headings[i]);
    m_headings = headings;
    m_empty->setVisible(headings.isEmpty());
    m_scrollArea->setVisible(!headings.isEmpty());
    markCurrent();
}

bool MDHeadingList::showsEmptyText() const
{
    return !m_empty->isHidden();
}

MDHeadingRow *MDHeadingList::makeRow(const MDHeading &heading)
{
    auto *row = new MDHeadingRow(heading, m_place);
    connect(row, &QAbstractButton::clicked, this, [this, row] {
        // A copy: the pick may close the list and its rows.
        const MDHeading picked = row->heading();
        m_onPick(picked);
    });
    return row;
}

void MDHeadingList::markCurrent()
{
    const std::optional<qsizetype> current = currentIndex(m_headings, m_scroll.line());
    for (qsizetype i = 0; i < m_rows.size(); ++i)
        m_rows[i]->setCurrent(current == i);
}

} // namespace tavrix
