#pragma once

#include "DAVev/Markdown/MarkdownTyping.h"

#include <QPlainTextEdit>
#include <QPointer>

namespace tavrix {

// The source pane's text edit: Markdown-aware Return, Tab, Shift+Tab and paired marks, each one
// undoable edit through the buffer. It never takes Ctrl+U for its own line deletion, so the
// formatting strip's underline gets it.
class MarkdownTextView : public QPlainTextEdit {
    Q_OBJECT
public:
    static constexpr int horizontalInset = 12;
    static constexpr int verticalInset = 14;

    explicit MarkdownTextView(QWidget *parent = nullptr);

    using QPlainTextEdit::firstVisibleBlock;

    // The buffer its edits go through; without one the keys do what a plain editor does.
    void setBuffer(TextBuffer *buffer) { m_buffer = buffer; }

protected:
    bool event(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    std::optional<MarkdownTyping::Edit> markdownEdit(const QKeyEvent &event) const;
    void perform(const MarkdownTyping::Edit &edit);

    QPointer<TextBuffer> m_buffer;
};

} // namespace tavrix
