#pragma once

#include "DAVev/Markdown/MarkdownHeadings.h"

#include <QAbstractButton>

namespace tavrix {

// One heading as a row of the outline popover or the table-of-contents sidebar: its title on
// one line, indented by level, the whole row a button, lit with the accent while current.
class MDHeadingRow : public QAbstractButton {
    Q_OBJECT
public:
    // The outline and the sidebar draw the same row with their own values.
    enum class Place { outline, sidebar };

    MDHeadingRow(const MDHeading &heading, Place place, QWidget *parent = nullptr);

    const MDHeading &heading() const { return m_heading; }
    // Repaints and asks for a new layout only when the title or the level changed.
    void setHeading(const MDHeading &heading);
    void setCurrent(bool current);
    bool isCurrent() const { return m_current; }

    QFont labelFont() const;
    // The height of a row that is not current, known before the row is made.
    static int heightFor(Place place, qint64 level);
    QColor labelColour() const;
    int indent() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *) override;

private:
    static QFont labelFont(Place place, qint64 level, bool current);
    static int heightWith(const QFont &labelFont);
    int horizontalPadding() const;

    MDHeading m_heading;
    Place m_place;
    bool m_current = false;
};

} // namespace tavrix
