#include "DAVev/Clipboard/ClipboardHistoryModel.h"

#include "DAVev/Clipboard/ClipboardStore.h"

namespace tavrix {

QString rawValue(ClipCategory category)
{
    switch (category) {
    case ClipCategory::text: return QStringLiteral("text");
    case ClipCategory::image: return QStringLiteral("image");
    case ClipCategory::all: break;
    }
    return QStringLiteral("all");
}

std::optional<ClipCategory> clipCategory(const QString &raw)
{
    for (const ClipCategory category : ClipboardHistoryModel::categories)
        if (rawValue(category) == raw)
            return category;
    return std::nullopt;
}

ClipboardHistoryModel::ClipboardHistoryModel(ClipboardStore &store, QObject *parent) : QObject(parent), m_store(store)
{
}

void ClipboardHistoryModel::setCategory(ClipCategory category)
{
    const bool changed = category != m_category;
    m_category = category;
    emit categoryChanged(category);
    if (changed)
        selectFirst();
}

void ClipboardHistoryModel::setSelectedID(const std::optional<QUuid> &id)
{
    m_selectedID = id;
    emit selectionChanged(id);
}

QList<ClipboardItem> ClipboardHistoryModel::filtered(bool pinned) const
{
    QList<ClipboardItem> out;
    for (const ClipboardItem &item : m_store.items()) {
        const bool kindShown = m_category == ClipCategory::all || (m_category == ClipCategory::text) == (item.kind == ClipboardKind::text);
        if (kindShown && item.pinned == pinned)
            out << item;
    }
    return out;
}

QList<ClipboardItem> ClipboardHistoryModel::pinnedItems() const
{
    return filtered(true);
}

QList<ClipboardItem> ClipboardHistoryModel::recentItems() const
{
    return filtered(false);
}

QList<ClipboardItem> ClipboardHistoryModel::displayed() const
{
    return pinnedItems() + recentItems();
}

std::optional<qsizetype> ClipboardHistoryModel::selectedIndex() const
{
    if (!m_selectedID)
        return std::nullopt;
    const QList<ClipboardItem> rows = displayed();
    for (qsizetype i = 0; i < rows.size(); ++i)
        if (rows.at(i).id == *m_selectedID)
            return i;
    return std::nullopt;
}

std::optional<ClipboardItem> ClipboardHistoryModel::currentItem() const
{
    const std::optional<qsizetype> index = selectedIndex();
    return index ? std::optional(displayed().at(*index)) : std::nullopt;
}

void ClipboardHistoryModel::selectFirst()
{
    const QList<ClipboardItem> rows = displayed();
    setSelectedID(rows.isEmpty() ? std::nullopt : std::optional(rows.front().id));
}

void ClipboardHistoryModel::move(int delta)
{
    const QList<ClipboardItem> rows = displayed();
    if (rows.isEmpty()) {
        setSelectedID(std::nullopt);
        return;
    }
    const qsizetype target = std::clamp<qsizetype>(selectedIndex().value_or(0) + delta, 0, rows.size() - 1);
    setSelectedID(rows.at(target).id);
}

void ClipboardHistoryModel::cycleCategory(int step)
{
    const qsizetype count = categories.size();
    const qsizetype index = categories.indexOf(m_category);
    setCategory(categories.at(((index + step) % count + count) % count));
}

void ClipboardHistoryModel::remove(const QUuid &id)
{
    if (id == m_selectedID) {
        if (const std::optional<qsizetype> index = selectedIndex()) {
            const QList<ClipboardItem> rows = displayed();
            if (*index + 1 < rows.size())
                setSelectedID(rows.at(*index + 1).id);
            else
                setSelectedID(*index > 0 ? std::optional(rows.at(*index - 1).id) : std::nullopt);
        }
    }
    m_store.remove(id);
    if (!selectedIndex())
        selectFirst();
}

} // namespace tavrix
