#pragma once

#include "DAVev/Markdown/MarkdownModel.h"
#include "DAVev/Markdown/TextBuffer.h"

#include <QPointer>
#include <QString>

#include <functional>
#include <optional>

namespace tavrix {

// The one way everything outside the source pane edits the source: the toolbar, the symbol
// palette, image insertion, the preview's task boxes and the jumps to headings. Each command
// reads the text and selection afresh, makes one undoable change through the source view, then
// places the caret or selection and gives the view the focus. Without a view every command
// does nothing, except `setTask`, which then edits the model's text. Holds neither view nor
// model alive. Main thread only.
class MDEditingBridge final {
public:
    using Range = TextBuffer::Range;

    void setTextBuffer(TextBuffer *buffer) { m_buffer = buffer; }
    void setModel(MarkdownModel *model) { m_model = model; }
    // The source view, or none once it is gone.
    TextBuffer *textBuffer() const { return m_buffer; }

    // Surrounds the selection (without the line breaks at its end) with the markers and keeps
    // it selected; with no selection, inserts the markers around the placeholder, selected.
    void wrap(const QString &left, const QString &right, const QString &placeholder);
    // Puts prefix(i) before the i-th line the selection touches, empty lines included.
    void linePrefix(const std::function<QString(int)> &prefix);
    // Makes the line of the selection's start a heading of `level` (kept within 1 to 6).
    void heading(int level);
    // Inserts `block` on a line of its own in place of the selection; the caret goes to
    // `caretOffset` within the block, or after it.
    void insertBlock(const QString &block, std::optional<qsizetype> caretOffset = std::nullopt);
    // An empty table of at least one row and one column under a header row.
    void table(int rows, int cols, const QString &header);
    // The next numeric footnote at the selection, defined with `label` at the end of the text
    // after a blank line, in one change. Nothing when the largest number there is the largest
    // 64-bit one.
    void footnote(const QString &label);
    // Replaces the selection; `select` is measured from the start of the inserted text,
    // otherwise the caret goes after it.
    void insertInline(const QString &text, std::optional<Range> select = std::nullopt);
    // Puts the caret at `location` (kept inside the text) and brings its line near the top.
    void jump(qsizetype location);
    // Checks or clears the box of the task-list item on source line `line` (from 0).
    void setTask(qsizetype line, bool checked);

private:
    // False when there is no view or it refused.
    bool apply(Range range, const QString &text);
    void focus();

    QPointer<TextBuffer> m_buffer;
    QPointer<MarkdownModel> m_model;
};

} // namespace tavrix
