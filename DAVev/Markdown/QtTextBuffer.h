#pragma once

#include "DAVev/Markdown/TextBuffer.h"
#include "Platform/Runtime/TimerHandle.h"

#include <QPointer>
#include <QTextCursor>

#include <memory>
#include <optional>

class QPlainTextEdit;
class QTextDocument;

namespace tavrix {

namespace platform {
class Scheduler;
}
class PanelTween;

// The source pane's text edit as a text buffer. Its text is the document's raw text, so a
// no-break space stays one, with paragraph separators read as "\n". It keeps a copy that
// follows each change, so reading the text costs nothing however long it is.
//
// A long text goes in a slice of lines a turn of the event loop, so the app keeps answering
// while the edit builds its blocks: a replaced selection as one undoable step with the caret
// following it in, a replaced range as one undoable step with the old text going out as the new
// comes in, a whole new text outside undo. Meanwhile `text()` is the whole result and every
// other call puts the rest in first.
class QtTextBuffer final : public TextBuffer {
    Q_OBJECT
public:
    // Lives no longer than the edit: make it the edit's child.
    QtTextBuffer(QPlainTextEdit &edit, platform::Scheduler &scheduler);
    ~QtTextBuffer() override;

    // The time the line takes to glide to the top.
    static constexpr double revealDuration = 0.28;

    // What one turn of the event loop puts in at most, in UTF-16 units.
    static constexpr qsizetype fillSlice = 32 * 1024;

    QString text() const override;
    Range selection() const override;
    bool replace(Range range, const QString &text) override;
    void select(Range range) override;
    void focus() override;
    // The text edit scrolls by lines: the line of `position` glides to the top line.
    void revealNearTop(qsizetype position) override;
    bool replaceSelection(const QString &text) override;
    // One undoable step like `replace` that selects `selection` once it is all in. A long `text`
    // replaces the range a slice a turn from the next turn on, so that neither the removal nor
    // the insertion holds the event loop; the caret does not follow it in.
    bool replaceAndSelect(Range range, const QString &text, Range selection);
    bool isFilling() const override { return m_fill != nullptr; }
    // How much of the start of `text()` the edit holds as it stands: all of it but during a fill.
    qsizetype settledLength() const;
    void finishFilling() override;

    // Replaces the whole text outside undo, and selects `selection` once it is all in. A text
    // replacing a long one goes into a new document; the old one is freed in a later turn.
    void setText(const QString &text, Range selection);

signals:
    // The edit shows a new document: whoever follows the old one's changes follows this one's.
    void documentReplaced(QTextDocument &document);

private:
    struct Fill {
        QString text;
        qsizetype done = 0;
        QTextCursor at; // where the rest goes, moved by edits before it
        // The replaced text still after `at`, of the `replaced` units there were: it goes out as
        // the new text comes in.
        qsizetype left = 0;
        qsizetype replaced = 0;
        bool undoable = true;
        bool begun = false; // the undo step is open
        std::optional<Range> selection; // to select at the end; none: the caret follows the text in
        platform::TimerHandle next;
        std::optional<QString> whole; // the text once all is in, until another edit changes it
        bool inserting = false;
    };

    qsizetype clamped(qsizetype position) const;
    bool editable(Range range) const;
    void follow(int position, int removed, int added);
    // The end of the slice after `from`: after its last line break, so that no "\r\n" is split.
    static qsizetype sliceEnd(const QString &text, qsizetype from);
    // Takes out as much of the replaced text after `at` as goes with the new text up to `end`.
    void cutReplaced(Fill &fill, qsizetype end);
    void fillSome(bool first, bool all = false);
    // The next slice goes in at the next turn of the event loop.
    void fillNextTurn();
    QTextDocument &emptiedDocument();

    QPointer<QPlainTextEdit> m_edit;
    platform::Scheduler &m_scheduler;
    PanelTween *m_glide;
    QString m_text;
    std::unique_ptr<Fill> m_fill;
};

} // namespace tavrix
