#pragma once

#include "DAVev/Favorites/FavoriteRow.h"

#include <QAbstractScrollArea>
#include <QHash>

namespace tavrix {

// The favourites list, built lazily: only the entries in view and half a screen either side
// exist as widgets, so ten thousand favourites open as fast as ten. Entries are keyed by their
// place in the list, since a stored document may repeat an id. Main thread only.
class FavoritesList : public QAbstractScrollArea {
    Q_OBJECT
public:
    struct Entry {
        std::optional<QString> caption; // a section caption, else a row
        Favorite fav;
        bool spaced = false; // the second caption's extra room above
    };

    FavoritesList(FavoriteRow::Services services, QWidget *parent = nullptr);

    void setEntries(QList<Entry> entries, bool showsGroup);
    const QList<Entry> &entries() const { return m_entries; }
    // The rows that exist as widgets, top to bottom.
    QList<FavoriteRow *> builtRows() const;
    int contentHeight() const { return m_contentHeight; }
    void closePopovers();

protected:
    void resizeEvent(QResizeEvent *event) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    int heightOf(const Entry &entry) const;
    QWidget *make(int index);
    void place();
    void dropAll();

    FavoriteRow::Services m_services;
    QList<Entry> m_entries;
    QList<int> m_tops;
    int m_contentHeight = 0;
    bool m_showsGroup = true;
    QHash<int, QWidget *> m_built;
};

} // namespace tavrix
