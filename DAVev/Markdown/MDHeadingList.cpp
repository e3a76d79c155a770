#include "DAVev/Markdown/MDHeadingList.h"

#include "DAVev/Core/L10n.h"
#include "DAVev/Markdown/MDLineChannel.h"
#include "DAVev/Panel/PanelInk.h"
#include "DAVev/Panel/PanelLabel.h"
#include "DAVev/Panel/PanelText.h"

#include <QScrollArea>
#include <QVBoxLayout>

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

void MDHeadingList::setHeadings(const QList<MDHeading> &headings)
{
    m_headings = headings;
    m_rows.clear();
    auto *column = new QWidget;
    auto *stack = new QVBoxLayout(column);
    stack->setContentsMargins(8, 8, 8, 8);
    stack->setSpacing(1);
    for (const MDHeading &heading : headings) {
        auto *row = new MDHeadingRow(heading, m_place);
        connect(row, &QAbstractButton::clicked, this, [this, heading] { m_onPick(heading); });
        stack->addWidget(row);
        m_rows.append(row);
    }
    stack->addStretch();
    m_scrollArea->setWidget(column);
    column->setAutoFillBackground(false);
    m_empty->setVisible(headings.isEmpty());
    m_scrollArea->setVisible(!headings.isEmpty());
    markCurrent();
}

bool MDHeadingList::showsEmptyText() const
{
    return !m_empty->isHidden();
}

void MDHeadingList::markCurrent()
{
    const std::optional<qsizetype> current = currentIndex(m_headings, m_scroll.line());
    for (qsizetype i = 0; i < m_rows.size(); ++i)
        m_rows[i]->setCurrent(current == i);
}

} // namespace tavrix
