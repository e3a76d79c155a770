#pragma once

#include <QWidget>

#include <functional>

namespace tavrix {

class MDEditingBridge;
class MDHeadingList;
class MDLineChannel;

// The outline popover's content: the headings of the source text as it is when the popover
// opens, the one the reader is in marked as the source scrolls. A click jumps there and closes.
class MarkdownOutline : public QWidget {
    Q_OBJECT
public:
    static constexpr int outlineWidth = 280;
    static constexpr int outlineHeight = 360;

    MarkdownOutline(MDEditingBridge &bridge, MDLineChannel &scroll, std::function<void()> close, QWidget *parent = nullptr);

    MDHeadingList &list() const { return *m_list; }

private:
    MDHeadingList *m_list;
};

} // namespace tavrix
