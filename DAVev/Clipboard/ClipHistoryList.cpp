#include "DAVev/Clipboard/ClipHistoryList.h"

#include "DAVev/Clipboard/ClipRow.h"
#include "DAVev/Clipboard/ClipThumbnails.h"
#include "DAVev/Clipboard/ClipboardHistoryModel.h"
#include "DAVev/Clipboard/ClipboardStore.h"
#include "DAVev/Core/L10n.h"
#include "DAVev/Panel/PanelInk.h"
#include "DAVev/Panel/PanelMenu.h"
#include "DAVev/Panel/PanelScrollColumn.h"
#include "DAVev/Panel/PanelText.h"
#include "DAVev/Panel/PointingCursor.h"
#include "DAVev/Panel/SymbolIcon.h"
#include "Platform/Runtime/Scheduler.h"

#include <QAbstractListModel>
#include <QMenu>
#include <QPainter>
#include <QScrollBar>
#include <QStyledItemDelegate>

namespace tavrix {

namespace {

constexpr double titleTop = 6;
constexpr double titleBottom = 2;
constexpr double titleInset = 4;

QFont titleFont()
{
    QFont font = PanelText::section();
    font.setCapitalization(QFont::AllUppercase);
    font.setLetterSpacing(QFont::AbsoluteSpacing, 0.8);
    return font;
}


} // namespace

// The lines as a list model; the delegate draws them from the list itself.
class ClipHistoryList::Rows : public QAbstractListModel {
public:
    explicit Rows(ClipHistoryList &list) : QAbstractListModel(&list), m_list(list) {}
    int rowCount(const QModelIndex &parent) const override { return parent.isValid() ? 0 : int(m_list.m_lines.size()); }
    QVariant data(const QModelIndex &, int) const override { return {}; }
    void reset(QList<Line> lines)
    {
        beginResetModel();
        m_list.m_lines = std::move(lines);
        endResetModel();
    }
    void changed(int line) { emit dataChanged(index(line), index(line)); }

private:
    ClipHistoryList &m_list;
};

class ClipHistoryList::Delegate : public QStyledItemDelegate {
public:
    explicit Delegate(ClipHistoryList &list) : QStyledItemDelegate(&list), m_list(list) {}

    QSize sizeHint(const QStyleOptionViewItem &, const QModelIndex &index) const override
    {
        const Line &line = m_list.m_lines.at(index.row());
        const int width = m_list.viewport()->width();
        if (line.title)
            return QSize(width, int(std::ceil(titleTop + QFontMetricsF(titleFont()).height() + titleBottom)));
        return QSize(width, ClipRow::height(line.item, width) + rowSpacing);
    }

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        const Line &line = m_list.m_lines.at(index.row());
        if (line.title) {
            painter->save();
            painter->setFont(titleFont());
            painter->setPen(PanelInk::tertiary());
            painter->drawText(QRectF(option.rect).adjusted(titleInset, titleTop, -titleInset, -titleBottom), Qt::AlignLeft | Qt::AlignVCenter,
                              *line.title);
            painter->restore();
            return;
        }
        const QRectF row = QRectF(option.rect).adjusted(0, 0, 0, -rowSpacing);
        const bool selected = m_list.m_model.selectedID() == line.item.id;
        const QImage thumbnail = line.item.kind == ClipboardKind::image
            ? m_list.m_thumbnails.thumbnail(line.item, ClipRow::thumbnailSize, m_list.devicePixelRatioF())
            : QImage();
        const QDateTime now = QDateTime::fromMSecsSinceEpoch(qint64(m_list.m_scheduler.now() * 1000));
        ClipRow::paint(*painter, row, line.item, selected, thumbnail, ClipRow::timeLabel(line.item.created(), now));
    }

private:
    ClipHistoryList &m_list;
};

ClipHistoryList::ClipHistoryList(ClipboardHistoryModel &model, ClipThumbnails &thumbnails, platform::Scheduler &scheduler,
                                 std::function<void(const ClipboardItem &)> onChoose, QWidget *parent)
    : QListView(parent)
    , m_model(model)
    , m_thumbnails(thumbnails)
    , m_scheduler(scheduler)
    , m_onChoose(std::move(onChoose))
    , m_rows(new Rows(*this))
{
    setModel(m_rows);
    setItemDelegate(new Delegate(*this));
    setFrameShape(QFrame::NoFrame);
    setSelectionMode(QAbstractItemView::NoSelection);
    setFocusPolicy(Qt::NoFocus);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setViewportMargins(inset, inset, inset, inset);
    setContextMenuPolicy(Qt::CustomContextMenu);
    setAttribute(Qt::WA_TranslucentBackground);
    viewport()->setAutoFillBackground(false);
    setStyleSheet(QStringLiteral("QListView { background: transparent; }") + PanelScrollColumn::scrollBarStyle());
    m_cursor = std::make_unique<PointingCursor>(*viewport());

    connect(this, &QListView::clicked, this, [this](const QModelIndex &index) {
        // A copy: choosing reloads the lines.
        const Line line = m_lines.at(index.row());
        if (!line.title)
            m_onChoose(line.item);
    });
    connect(this, &QWidget::customContextMenuRequested, this, &ClipHistoryList::showMenu);
    connect(&m_model, &ClipboardHistoryModel::selectionChanged, this, &ClipHistoryList::selectionMoved);
    connect(&m_thumbnails, &ClipThumbnails::loaded, this, [this](const QUuid &id) {
        if (const int line = lineOf(id); line >= 0)
            m_rows->changed(line);
    });
}

ClipHistoryList::~ClipHistoryList() = default;

void ClipHistoryList::reload()
{
    const QList<ClipboardItem> pinned = m_model.pinnedItems();
    const QList<ClipboardItem> recent = m_model.recentItems();
    QList<Line> lines;
    if (!pinned.isEmpty())
        lines << Line{L("clip.section.pinned"), {}};
    for (const ClipboardItem &item : pinned)
        lines << Line{std::nullopt, item};
    if (!pinned.isEmpty() && !recent.isEmpty())
        lines << Line{L("clip.section.recent"), {}};
    for (const ClipboardItem &item : recent)
        lines << Line{std::nullopt, item};
    m_rows->reset(std::move(lines));
}

int ClipHistoryList::lineOf(const QUuid &id) const
{
    for (qsizetype i = 0; i < m_lines.size(); ++i)
        if (!m_lines.at(i).title && m_lines.at(i).item.id == id)
            return int(i);
    return -1;
}

void ClipHistoryList::selectionMoved(const std::optional<QUuid> &id)
{
    viewport()->update();
    if (!id)
        return;
    if (const int line = lineOf(*id); line >= 0)
        scrollTo(m_rows->index(line), QAbstractItemView::PositionAtCenter);
}

std::unique_ptr<QMenu> ClipHistoryList::menuFor(const ClipboardItem &item)
{
    auto menu = std::make_unique<PanelMenu>();
    const QUuid id = item.id;
    menu->addAction(PanelMenu::symbol(item.pinned ? QStringLiteral("pin.slash") : QStringLiteral("pin")),
                    item.pinned ? L("clip.unpin") : L("clip.pin"), this, [this, id] { m_model.store().togglePin(id); });
    menu->addAction(PanelMenu::symbol(QStringLiteral("trash")), L("clip.delete"), this, [this, id] { m_model.remove(id); });
    return menu;
}

void ClipHistoryList::showMenu(const QPoint &at)
{
    const QModelIndex index = indexAt(at);
    if (!index.isValid() || m_lines.at(index.row()).title)
        return;
    const std::unique_ptr<QMenu> menu = menuFor(m_lines.at(index.row()).item);
    menu->exec(viewport()->mapToGlobal(at));
}

} // namespace tavrix
