#include "DAVev/Markdown/MarkdownOutline.h"

#include "DAVev/Markdown/MDEditingBridge.h"
#include "DAVev/Markdown/MDHeadingList.h"

#include <QVBoxLayout>

namespace tavrix {

MarkdownOutline::MarkdownOutline(MDEditingBridge &bridge, MDLineChannel &scroll, std::function<void()> close, QWidget *parent)
    : QWidget(parent)
{
    setFixedSize(outlineWidth, outlineHeight);
    m_list = new MDHeadingList(MDHeadingRow::Place::outline, scroll, [&bridge, close = std::move(close)](const MDHeading &heading) {
        bridge.jump(heading.location);
        close();
    });
    auto *stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->addWidget(m_list);
    const TextBuffer *buffer = bridge.textBuffer();
    m_list->setHeadings(mdParseHeadings(buffer ? buffer->text() : QString()));
}

} // namespace tavrix
