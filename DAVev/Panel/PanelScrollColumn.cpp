#include "DAVev/Panel/PanelScrollColumn.h"

#include <QScrollBar>
#include <QVBoxLayout>

namespace tavrix {

PanelScrollColumn::PanelScrollColumn(QMargins margins, int spacing, QWidget *parent) : QScrollArea(parent)
{
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setAttribute(Qt::WA_TranslucentBackground);
    viewport()->setAutoFillBackground(false);
    verticalScrollBar()->setStyleSheet(scrollBarStyle());
    auto *content = new QWidget;
    content->setAttribute(Qt::WA_TranslucentBackground);
    m_column = new QVBoxLayout(content);
    m_column->setContentsMargins(margins);
    m_column->setSpacing(spacing);
    m_column->addStretch(1);
    setWidget(content);
    // The scroll area fills the rows' ground itself; left filled, it blanks the card's glass.
    content->setAutoFillBackground(false);
}

QString PanelScrollColumn::scrollBarStyle()
{
    return QStringLiteral("QScrollBar:vertical { width: 6px; background: transparent; margin: 0; }"
                          "QScrollBar::handle:vertical { background: rgba(255,255,255,0.22); border-radius: 3px; min-height: 24px; }"
                          "QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical { height: 0; }"
                          "QScrollBar::add-page:vertical, QScrollBar::sub-page:vertical { background: transparent; }");
}

void PanelScrollColumn::append(QWidget *row)
{
    m_column->insertWidget(m_column->count() - 1, row);
    row->show();
}

} // namespace tavrix
