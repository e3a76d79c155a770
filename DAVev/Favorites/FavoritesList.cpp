#include "DAVev/Favorites/FavoritesList.h"

#include "DAVev/Panel/PanelInk.h"
#include "DAVev/Panel/PanelLabel.h"
#include "DAVev/Panel/PanelScrollColumn.h"
#include "DAVev/Panel/PanelText.h"

#include <QFontMetricsF>
#include <QScrollBar>

#include <algorithm>
#include <map>

namespace tavrix {

namespace {

constexpr int listInsetX = 10;
constexpr int listInsetY = 8;
constexpr int entryGap = 2;

QFont captionFont()
{
    QFont font = PanelText::font(10, QFont::Normal);
    font.setLetterSpacing(QFont::AbsoluteSpacing, 1.2);
    return font;
}

} // namespace

FavoritesList::FavoritesList(FavoriteRow::Services services, QWidget *parent) : QAbstractScrollArea(parent), m_services(std::move(services))
{
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    verticalScrollBar()->setStyleSheet(PanelScrollColumn::scrollBarStyle());
    viewport()->setAutoFillBackground(false);
    setStyleSheet(QStringLiteral("QAbstractScrollArea { background: transparent; }"));
    verticalScrollBar()->setSingleStep(FavoriteRow::rowHeight / 2);
}

int FavoritesList::heightOf(const Entry &entry) const
{
    if (!entry.caption)
        return FavoriteRow::rowHeight;
    return int(std::ceil(QFontMetricsF(captionFont()).height())) + 4 + 3 + (entry.spaced ? 10 : 0);
}

void FavoritesList::setEntries(QList<Entry> entries, bool showsGroup)
{
    dropAll();
    m_entries = std::move(entries);
    m_showsGroup = showsGroup;
    m_tops.clear();
    int y = listInsetY;
    for (const Entry &entry : std::as_const(m_entries)) {
        m_tops << y;
        y += heightOf(entry) + entryGap;
    }
    m_contentHeight = (m_entries.isEmpty() ? y : y - entryGap) + listInsetY;
    verticalScrollBar()->setPageStep(viewport()->height());
    verticalScrollBar()->setRange(0, std::max(0, m_contentHeight - viewport()->height()));
    place();
}

QWidget *FavoritesList::make(int index)
{
    const Entry &entry = m_entries.at(index);
    QWidget *widget = nullptr;
    if (entry.caption) {
        auto *caption = new PanelLabel(*entry.caption, captionFont(), PanelInk::white(0.32), viewport());
        caption->setContentsMargins(listInsetX, 4 + (entry.spaced ? 10 : 0), listInsetX, 3);
        widget = caption;
    } else {
        widget = new FavoriteRow(entry.fav, m_showsGroup, m_services, viewport());
    }
    widget->show();
    return widget;
}

void FavoritesList::place()
{
    const int offset = verticalScrollBar()->value();
    const int screen = viewport()->height();
    const int from = offset - screen / 2;
    const int to = offset + screen + screen / 2;
    const auto first = std::upper_bound(m_tops.begin(), m_tops.end(), from) - m_tops.begin();
    const int start = int(std::max<qsizetype>(0, first - 1));
    QHash<int, QWidget *> kept;
    for (int index = start; index < m_entries.size() && m_tops.at(index) < to; ++index) {
        QWidget *widget = m_built.take(index);
        if (!widget)
            widget = make(index);
        widget->setGeometry(listInsetX, m_tops.at(index) - offset, viewport()->width() - 2 * listInsetX, heightOf(m_entries.at(index)));
        kept.insert(index, widget);
    }
    for (QWidget *gone : std::as_const(m_built)) {
        // Later: the click that changed the list may still be inside the widget.
        gone->hide();
        gone->deleteLater();
    }
    m_built = kept;
}

void FavoritesList::dropAll()
{
    for (QWidget *gone : std::as_const(m_built)) {
        gone->hide();
        gone->deleteLater();
    }
    m_built.clear();
}

QList<FavoriteRow *> FavoritesList::builtRows() const
{
    std::map<int, FavoriteRow *> ordered;
    for (auto it = m_built.cbegin(); it != m_built.cend(); ++it)
        if (auto *row = qobject_cast<FavoriteRow *>(it.value()))
            ordered.emplace(it.key(), row);
    QList<FavoriteRow *> rows;
    for (const auto &[index, row] : ordered)
        rows << row;
    return rows;
}

void FavoritesList::closePopovers()
{
    for (FavoriteRow *row : builtRows())
        row->closePopovers();
}

void FavoritesList::resizeEvent(QResizeEvent *event)
{
    QAbstractScrollArea::resizeEvent(event);
    verticalScrollBar()->setPageStep(viewport()->height());
    verticalScrollBar()->setRange(0, std::max(0, m_contentHeight - viewport()->height()));
    place();
}

void FavoritesList::scrollContentsBy(int, int)
{
    place();
}

} // namespace tavrix
