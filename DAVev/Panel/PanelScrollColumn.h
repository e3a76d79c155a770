#pragma once

#include <QMargins>
#include <QScrollArea>

class QVBoxLayout;

namespace tavrix {

// A vertically scrolling column of rows on the panel's glass: no frame, no background, no
// horizontal scrolling, rows packed at the top.
class PanelScrollColumn : public QScrollArea {
    Q_OBJECT
public:
    PanelScrollColumn(QMargins margins, int spacing, QWidget *parent = nullptr);

    // Adds a row under the others and shows it.
    void append(QWidget *row);
    // The panels' thin vertical scroll bar, as a style sheet for the bar or its scrolling view.
    static QString scrollBarStyle();

private:
    QVBoxLayout *m_column = nullptr;
};

} // namespace tavrix
