#pragma once

#include <QPlainTextEdit>

namespace tavrix {

// The source pane's text edit: plain text that never gives Ctrl+U to its own line deletion, so
// the formatting strip's underline gets it.
class MarkdownTextView : public QPlainTextEdit {
    Q_OBJECT
public:
    static constexpr int horizontalInset = 12;
    static constexpr int verticalInset = 14;

    explicit MarkdownTextView(QWidget *parent = nullptr);

    using QPlainTextEdit::firstVisibleBlock;

protected:
    bool event(QEvent *event) override;
};

} // namespace tavrix
