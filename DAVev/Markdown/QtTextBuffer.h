#pragma once

#include "DAVev/Markdown/TextBuffer.h"

#include <QPointer>

class QPlainTextEdit;

namespace tavrix {

namespace platform {
class Scheduler;
}
class PanelTween;

// The source pane's text edit as a text buffer. Its text is the document's raw text, so a
// no-break space stays one, with paragraph separators read as "\n". It keeps a copy that
// follows each change, so reading the text costs nothing however long it is.
class QtTextBuffer final : public TextBuffer {
    Q_OBJECT
public:
    // Lives no longer than the edit: make it the edit's child.
    QtTextBuffer(QPlainTextEdit &edit, platform::Scheduler &scheduler);
    ~QtTextBuffer() override;

    // The time the line takes to glide to the top.
    static constexpr double revealDuration = 0.28;

    QString text() const override;
    Range selection() const override;
    bool replace(Range range, const QString &text) override;
    void select(Range range) override;
    void focus() override;
    // The text edit scrolls by lines: the line of `position` glides to the top line.
    void revealNearTop(qsizetype position) override;

private:
    qsizetype clamped(qsizetype position) const;
    void follow(int position, int removed, int added);

    QPointer<QPlainTextEdit> m_edit;
    PanelTween *m_glide;
    QString m_text;
};

} // namespace tavrix
