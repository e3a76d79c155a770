#include "DAVev/Markdown/MDPopover.h"

#include "DAVev/Panel/PanelInk.h"

#include <QKeyEvent>
#include <QVBoxLayout>

namespace tavrix {

MDPopover::MDPopover(QWidget *content, QWidget *parent) : PanelPopover(parent), m_content(content)
{
    setPalette(PanelInk::darkPalette());
    auto *stack = new QVBoxLayout(this);
    stack->setContentsMargins(contentMargins(0));
    stack->setSpacing(0);
    stack->addWidget(content);
    fitToContent();
}

void MDPopover::popUpUnder(const QWidget &anchor)
{
    popUp(anchor.mapToGlobal(QPoint(anchor.width() / 2, anchor.height())));
}

void MDPopover::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape) {
        close();
        return;
    }
    PanelPopover::keyPressEvent(event);
}

} // namespace tavrix
