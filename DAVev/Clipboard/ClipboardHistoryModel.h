#pragma once

#include "DAVev/Clipboard/ClipboardItem.h"

#include <QObject>

#include <optional>

namespace tavrix {

class ClipboardStore;

// The history panel's filter by kind, in the order the chips show and the arrows cycle.
enum class ClipCategory { all, text, image };

QString rawValue(ClipCategory category);
std::optional<ClipCategory> clipCategory(const QString &rawValue);

// The history panel's filter and keyboard selection over the store. The lists are derived
// from the store on every read; the selection is held by id, so records arriving or leaving
// by other routes never move it (it may then name no shown record). Main thread only.
class ClipboardHistoryModel : public QObject {
    Q_OBJECT
public:
    static inline const QList<ClipCategory> categories = {ClipCategory::all, ClipCategory::text, ClipCategory::image};

    explicit ClipboardHistoryModel(ClipboardStore &store, QObject *parent = nullptr);

    ClipboardStore &store() const { return m_store; }

    ClipCategory category() const { return m_category; }
    // A new category selects its first record.
    void setCategory(ClipCategory category);
    const std::optional<QUuid> &selectedID() const { return m_selectedID; }
    void setSelectedID(const std::optional<QUuid> &id);

    QList<ClipboardItem> pinnedItems() const;
    QList<ClipboardItem> recentItems() const;
    // Pinned first, then recent: the rows on screen.
    QList<ClipboardItem> displayed() const;
    std::optional<qsizetype> selectedIndex() const;
    std::optional<ClipboardItem> currentItem() const;

    void selectFirst();
    // Clamped at both ends; no selection counts as the first row.
    void move(int delta);
    void cycleCategory(int step);
    // The selection moves to a neighbour first when the record is the selected one.
    void remove(const QUuid &id);

signals:
    void categoryChanged(ClipCategory category);
    void selectionChanged(const std::optional<QUuid> &id);

private:
    QList<ClipboardItem> filtered(bool pinned) const;

    ClipboardStore &m_store;
    ClipCategory m_category = ClipCategory::all;
    std::optional<QUuid> m_selectedID;
};

} // namespace tavrix
