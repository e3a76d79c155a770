#pragma once

#include "DAVev/Markdown/MDHeadingRow.h"

#include <QList>
#include <QWidget>

#include <array>
#include <functional>
#include <optional>

class QScrollArea;
class QSpacerItem;
class QVBoxLayout;

namespace tavrix {

class MDLineChannel;

// The headings of the outline and the sidebar: "md.outline.empty" without any, else a column of
// rows marking the current one from the scroll channel's line. A click reports the heading its
// row shows at that moment. A long list makes its first rows at once and the others as the view
// comes near them, the room they will take kept below.
class MDHeadingList : public QWidget {
    Q_OBJECT
public:
    static constexpr qsizetype madeAtOnce = 200;

    MDHeadingList(MDHeadingRow::Place place, MDLineChannel &scroll, std::function<void(const MDHeading &)> onPick, QWidget *parent = nullptr);

    // The last heading starting on or before the line rounded half away from zero; none above
    // the first heading, in an empty list or for a line that is not a finite number.
    static std::optional<qsizetype> currentIndex(const QList<MDHeading> &headings, double line);

    void setHeadings(const QList<MDHeading> &headings);
    const QList<MDHeading> &headings() const { return m_headings; }
    // The rows made so far, for the first headings.
    QList<MDHeadingRow *> rows() const { return m_rows; }
    bool showsEmptyText() const;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void insertRow(qsizetype index, const MDHeading &heading);
    int rowHeight(qint64 level);
    void makeRowsInView();
    void keepRoomForTheRest();
    void markCurrent();

    MDHeadingRow::Place m_place;
    MDLineChannel &m_scroll;
    std::function<void(const MDHeading &)> m_onPick;
    QList<MDHeading> m_headings;
    QList<MDHeadingRow *> m_rows;
    QWidget *m_empty;
    QScrollArea *m_scrollArea;
    QVBoxLayout *m_column;
    QSpacerItem *m_rest;
    std::array<int, 7> m_rowHeights{}; // by level; 0 until measured
};

} // namespace tavrix
