#pragma once

#include "DAVev/Markdown/TextBuffer.h"
#include "Platform/Runtime/TimerHandle.h"

#include <QPointer>
#include <QTextCursor>

#include <memory>
#include <optional>
#include <utility>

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
// A long text goes in or out a slice of lines a turn of the event loop, so the app keeps
// answering while the edit builds or frees its blocks: a replaced selection as one undoable step
// with the caret following the text in, a replaced range as one undoable step with the old text
// going out as the new comes in, a whole new text outside undo. Such a step is undone and redone
// a slice a turn too. Meanwhile `text()` is the whole result and every other call puts the rest
// in first.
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
    // A long `text` or range goes a slice a turn from the next turn on, so that neither the
    // removal nor the insertion holds the event loop; the caret does not follow it in.
    bool replaceAndSelect(Range range, const QString &text, Range selection) override;
    bool isFilling() const override { return m_fill || m_replay; }
    // How much of the start of `text()` the edit holds as it stands: all of it but during a fill
    // or while a long step is undone or redone.
    qsizetype settledLength() const;
    void finishFilling() override;

    // Replaces the whole text outside undo, and selects `selection` once it is all in. A text
    // replacing a long one goes into a new document; the old one is freed in a later turn.
    void setText(const QString &text, Range selection);

signals:
    // The edit shows a new document: whoever follows the old one's changes follows this one's.
    void documentReplaced(QTextDocument &document);

private:
    // The text before and after a long undoable step, which `text()` answers while the step is
    // undone or redone, and the stretch it replaced.
    struct Step {
        QString before;
        QString after;
        qsizetype from = 0;
        qsizetype removed = 0;
        qsizetype inserted = 0;
    };
    class StepEdge;

    struct Fill {
        QString text;
        qsizetype done = 0;
        QTextCursor at; // where the rest goes, moved by edits before it
        qsizetype left = 0; // the replaced text still after `at`: it goes out as the new text comes in
        std::shared_ptr<Step> step; // none: outside undo
        bool caretFollows = false;
        std::optional<Range> selection; // to select at the end
        platform::TimerHandle next;
        std::optional<QString> whole; // the text once all is in, until another edit changes it
        bool inserting = false;
    };

    // A long step undone or redone a slice of the edit's own history a turn.
    struct Replay {
        std::shared_ptr<const Step> step;
        bool undoing = true;
        bool reached = false; // the other edge of the step is passed
        platform::TimerHandle next;
    };

    static bool isLong(Range range, const QString &text) { return range.length > fillSlice || text.size() > fillSlice; }
    qsizetype clamped(qsizetype position) const;
    bool editable(Range range) const;
    void follow(int position, int removed, int added);
    // The end of the slice after `from`: after its last line break, so that no "\r\n" is split.
    static qsizetype sliceEnd(QStringView text, qsizetype from);
    // Where a share of about `due` units after `from` ends: after a line break in its later half
    // where there is one, and never inside a surrogate pair or a "\r\n".
    static qsizetype shareEnd(QStringView text, qsizetype from, qsizetype due);
    // This turn's end in the new text and how much of the replaced text goes with it: a slice of
    // whichever has more left, and a share of the other in proportion.
    std::pair<qsizetype, qsizetype> nextSlice(const Fill &fill) const;
    // An undoable fill of `text` in place of `range`, between two edges in the edit's history.
    void startStep(Range range, const QString &text, bool caretFollows, std::optional<Range> selection);
    void fillSome(bool first, bool all = false);
    // The next slice goes in at the next turn of the event loop.
    void fillNextTurn();
    void endFill();
    QTextDocument &emptiedDocument();

    // Called by the edges as the edit's undo and redo pass them.
    void startReplay(std::shared_ptr<const Step> step, bool undoing);
    void replayReached();
    void replaySome(bool all);
    void replayNextTurn();

    QPointer<QPlainTextEdit> m_edit;
    platform::Scheduler &m_scheduler;
    PanelTween *m_glide;
    QString m_text;
    std::unique_ptr<Fill> m_fill;
    std::unique_ptr<Replay> m_replay;
};

} // namespace tavrix
