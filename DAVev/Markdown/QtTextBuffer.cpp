#include "DAVev/Markdown/QtTextBuffer.h"

#include "DAVev/Panel/PanelTween.h"
#include "Platform/Runtime/Scheduler.h"

#include <QPlainTextDocumentLayout>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>

#include <algorithm>
#include <cmath>

namespace tavrix {

namespace {

// Not toPlainText(): it turns every no-break space into a space.
QString rawText(const QTextDocument &document, qsizetype from, qsizetype length)
{
    QTextCursor cursor(const_cast<QTextDocument *>(&document));
    cursor.setPosition(int(from));
    cursor.setPosition(int(from + length), QTextCursor::KeepAnchor);
    return cursor.selectedText().replace(QChar::ParagraphSeparator, u'\n');
}

} // namespace

// Marks in the edit's history where a long step begins or ends. The edit's undo reaches the end
// first and its redo the beginning: the buffer then goes on a slice a turn until the other edge.
class QtTextBuffer::StepEdge final : public QAbstractUndoItem {
public:
    StepEdge(QtTextBuffer &buffer, std::shared_ptr<const Step> step, bool beginning)
        : m_buffer(&buffer), m_step(std::move(step)), m_beginning(beginning)
    {
    }

    void undo() override { pass(true); }
    void redo() override { pass(false); }

private:
    // Called inside the edit's undo or redo: nothing here changes the document.
    void pass(bool undoing)
    {
        if (!m_buffer)
            return;
        if (m_beginning == undoing)
            m_buffer->replayReached();
        else
            m_buffer->startReplay(m_step, undoing);
    }

    QPointer<QtTextBuffer> m_buffer;
    std::shared_ptr<const Step> m_step;
    bool m_beginning;
};

QtTextBuffer::QtTextBuffer(QPlainTextEdit &edit, platform::Scheduler &scheduler)
    : TextBuffer(&edit), m_edit(&edit), m_scheduler(scheduler), m_glide(new PanelTween(scheduler, this)),
      m_text(edit.document()->toRawText().replace(QChar::ParagraphSeparator, u'\n'))
{
    connect(edit.document(), &QTextDocument::contentsChange, this, &QtTextBuffer::follow);
}

QtTextBuffer::~QtTextBuffer()
{
    if (m_fill)
        m_fill->next.cancel();
    if (m_replay)
        m_replay->next.cancel();
}

QString QtTextBuffer::text() const
{
    if (!m_edit)
        return {};
    if (m_replay)
        return m_replay->undoing ? m_replay->step->before : m_replay->step->after;
    if (!m_fill)
        return m_text;
    if (m_fill->whole)
        return *m_fill->whole;
    const qsizetype at = std::clamp<qsizetype>(m_fill->at.position(), 0, m_text.size());
    const qsizetype after = std::min(m_text.size(), at + m_fill->left);
    QString whole;
    whole.reserve(m_text.size() - (after - at) + m_fill->text.size() - m_fill->done);
    // Appending an empty view of no string would copy from a null pointer.
    for (const QStringView piece : {QStringView(m_text).first(at), QStringView(m_fill->text).sliced(m_fill->done),
                                    QStringView(m_text).sliced(after)}) {
        if (!piece.isEmpty())
            whole.append(piece);
    }
    m_fill->whole = whole;
    return whole;
}

// The document may count its closing paragraph end among the characters it reports: the
// change is clamped to the text, and read afresh whole should it still not add up.
void QtTextBuffer::follow(int position, int removed, int added)
{
    if (!m_edit)
        return;
    // A slice moves text from the rest into the edit and leaves the whole as it was; any other
    // edit meanwhile changes it.
    if (m_fill && !m_fill->inserting)
        m_fill->whole.reset();
    const QTextDocument &document = *m_edit->document();
    const qsizetype length = document.characterCount() - 1;
    const qsizetype from = std::clamp<qsizetype>(position, 0, m_text.size());
    const qsizetype cut = std::clamp<qsizetype>(removed, 0, m_text.size() - from);
    const qsizetype put = std::clamp<qsizetype>(added, 0, std::max<qsizetype>(0, length - from));
    if (m_text.size() - cut + put == length)
        m_text.replace(from, cut, rawText(document, from, put));
    else
        m_text = rawText(document, 0, length);
}

TextBuffer::Range QtTextBuffer::selection() const
{
    // A selection is only read to be acted on, in the text as it is once the rest is in.
    const_cast<QtTextBuffer *>(this)->finishFilling();
    if (!m_edit)
        return {};
    const QTextCursor cursor = m_edit->textCursor();
    return {cursor.selectionStart(), cursor.selectionEnd() - cursor.selectionStart()};
}

qsizetype QtTextBuffer::clamped(qsizetype position) const
{
    // The document counts one more character than its text: the last paragraph's end.
    return std::clamp<qsizetype>(position, 0, m_edit->document()->characterCount() - 1);
}

bool QtTextBuffer::editable(Range range) const
{
    return m_edit && !m_edit->isReadOnly() && range.location >= 0 && range.length >= 0 && clamped(range.end()) == range.end();
}

bool QtTextBuffer::replace(Range range, const QString &text)
{
    finishFilling();
    if (!editable(range))
        return false;
    if (isLong(range, text)) {
        startStep(range, text, false, std::nullopt);
        fillSome(true);
        return true;
    }
    QTextCursor cursor(m_edit->document());
    cursor.setPosition(int(range.location));
    cursor.setPosition(int(range.end()), QTextCursor::KeepAnchor);
    cursor.beginEditBlock();
    if (text.isEmpty())
        cursor.removeSelectedText();
    else
        cursor.insertText(text);
    cursor.endEditBlock();
    return true;
}

void QtTextBuffer::select(Range range)
{
    finishFilling();
    if (!m_edit)
        return;
    QTextCursor cursor = m_edit->textCursor();
    cursor.setPosition(int(clamped(range.location)));
    cursor.setPosition(int(clamped(range.end())), QTextCursor::KeepAnchor);
    m_edit->setTextCursor(cursor);
}

void QtTextBuffer::focus()
{
    if (m_edit && m_edit->isVisible())
        m_edit->setFocus(Qt::OtherFocusReason);
}

void QtTextBuffer::revealNearTop(qsizetype position)
{
    finishFilling();
    if (!m_edit)
        return;
    const int offset = int(clamped(position));
    const QTextBlock block = m_edit->document()->findBlock(offset);
    int line = block.firstLineNumber();
    if (const QTextLayout *layout = block.layout(); layout && layout->lineCount() > 0) {
        const QTextLine textLine = layout->lineForTextPosition(offset - block.position());
        if (textLine.isValid())
            line += textLine.lineNumber();
    }
    QScrollBar *bar = m_edit->verticalScrollBar();
    const int from = bar->value();
    const int to = std::clamp(line, bar->minimum(), bar->maximum());
    QPointer<QScrollBar> guarded(bar);
    m_glide->start(PanelTween::Curve::easeInOut(revealDuration), [guarded, from, to](double progress) {
        if (guarded)
            guarded->setValue(from + int(std::lround((to - from) * progress)));
    }, {});
}

bool QtTextBuffer::replaceSelection(const QString &text)
{
    finishFilling();
    if (!m_edit || m_edit->isReadOnly())
        return false;
    const Range range = selection();
    if (!isLong(range, text))
        return TextBuffer::replaceSelection(text);
    startStep(range, text, true, std::nullopt);
    fillSome(true);
    return true;
}

bool QtTextBuffer::replaceAndSelect(Range range, const QString &text, Range selection)
{
    finishFilling();
    if (!isLong(range, text))
        return TextBuffer::replaceAndSelect(range, text, selection);
    if (!editable(range))
        return false;
    startStep(range, text, false, selection);
    // The caller has work of its own in this turn.
    fillNextTurn();
    return true;
}

qsizetype QtTextBuffer::settledLength() const
{
    if (!m_edit)
        return 0;
    if (m_replay)
        return clamped(m_replay->step->from);
    return m_fill ? clamped(m_fill->at.position()) : m_text.size();
}

void QtTextBuffer::setText(const QString &text, Range selection)
{
    finishFilling();
    if (!m_edit)
        return;
    const qsizetype first = sliceEnd(text, 0);
    if (first == text.size()) {
        emptiedDocument();
        m_edit->setPlainText(text);
        select(selection);
        return;
    }
    QTextDocument &document = emptiedDocument();
    document.setUndoRedoEnabled(false);
    m_edit->setPlainText(text.first(first));
    QTextCursor end(&document);
    end.movePosition(QTextCursor::End);
    m_fill = std::make_unique<Fill>(Fill{.text = text, .done = first, .at = end, .selection = selection});
    fillNextTurn();
}

// Clearing a long document frees its blocks all at once (about 50 ms for 200,000 lines): the edit
// is given a new, empty one with the old one's settings instead, and the old one is freed in a
// turn of its own.
QTextDocument &QtTextBuffer::emptiedDocument()
{
    QTextDocument *old = m_edit->document();
    if (old->characterCount() <= fillSlice)
        return *old;
    auto *fresh = new QTextDocument(m_edit);
    fresh->setDocumentLayout(new QPlainTextDocumentLayout(fresh));
    fresh->setDefaultFont(old->defaultFont());
    fresh->setDefaultTextOption(old->defaultTextOption());
    fresh->setDocumentMargin(old->documentMargin());
    disconnect(old, nullptr, this, nullptr);
    // The edit deletes a document it parents when it is given another; this buffer frees it at
    // the latest when it goes itself.
    old->setParent(this);
    m_edit->setDocument(fresh);
    m_text.clear();
    connect(fresh, &QTextDocument::contentsChange, this, &QtTextBuffer::follow);
    old->deleteLater();
    emit documentReplaced(*fresh);
    return *fresh;
}

void QtTextBuffer::finishFilling()
{
    if (m_replay) {
        m_replay->next.cancel();
        replaySome(true);
    }
    if (m_fill) {
        m_fill->next.cancel();
        fillSome(false, true);
    }
}

qsizetype QtTextBuffer::sliceEnd(QStringView text, qsizetype from)
{
    const qsizetype limit = from + fillSlice;
    if (limit >= text.size())
        return text.size();
    const qsizetype lineBreak = text.lastIndexOf(u'\n', limit - 1);
    if (lineBreak >= from)
        return lineBreak + 1;
    // One line longer than a slice: cut it between two characters of its own.
    const QChar last = text.at(limit - 1);
    return last.isHighSurrogate() || last == u'\r' ? limit - 1 : limit;
}

qsizetype QtTextBuffer::shareEnd(QStringView text, qsizetype from, qsizetype due)
{
    const qsizetype end = from + due;
    if (end >= text.size())
        return text.size();
    const qsizetype lineBreak = text.lastIndexOf(u'\n', end);
    if (lineBreak >= from && lineBreak + 1 - from > due / 2)
        return lineBreak + 1;
    if (end > from && (text.at(end - 1).isHighSurrogate() || text.at(end - 1) == u'\r'))
        return end + 1;
    return end;
}

std::pair<qsizetype, qsizetype> QtTextBuffer::nextSlice(const Fill &fill) const
{
    const qsizetype at = fill.at.position();
    const qsizetype toPut = fill.text.size() - fill.done;
    // The document's text from `at` on is the replaced text that is left, then the rest.
    const QStringView replaced = QStringView(m_text).first(std::min(m_text.size(), at + fill.left));
    if (toPut >= fill.left) {
        const qsizetype end = sliceEnd(fill.text, fill.done);
        if (end == fill.text.size())
            return {end, fill.left};
        return {end, std::min(fill.left, shareEnd(replaced, at, fill.left * (end - fill.done) / toPut) - at)};
    }
    const qsizetype cut = std::max<qsizetype>(1, sliceEnd(replaced, at) - at);
    if (cut >= fill.left)
        return {fill.text.size(), fill.left};
    return {shareEnd(fill.text, fill.done, toPut * cut / fill.left), cut};
}

void QtTextBuffer::startStep(Range range, const QString &text, bool caretFollows, std::optional<Range> selection)
{
    QTextCursor at(m_edit->document());
    at.setPosition(int(range.location));
    auto step = std::make_shared<Step>(Step{.before = m_text, .from = range.location, .removed = range.length, .inserted = text.size()});
    m_edit->document()->appendUndoItem(new StepEdge(*this, step, true));
    m_fill = std::make_unique<Fill>(Fill{.text = text, .at = at, .left = range.length, .step = std::move(step),
                                         .caretFollows = caretFollows, .selection = selection});
}

void QtTextBuffer::fillNextTurn()
{
    m_fill->next = m_scheduler.post([self = QPointer(this)] {
        if (self && self->m_fill)
            self->fillSome(false);
    });
}

// Puts in the next slice, or all that is left when `all`; when something is left, the next turn
// of the event loop goes on. An undoable slice is an edit block of its own, which the edit's
// undo takes back in one turn.
void QtTextBuffer::fillSome(bool first, bool all)
{
    if (!m_edit) {
        m_fill.reset();
        return;
    }
    Fill &fill = *m_fill;
    const QTextCursor caret = m_edit->textCursor();
    const bool follows = fill.caretFollows && (first || (!caret.hasSelection() && caret.position() == fill.at.position()));
    const auto [end, cut] = all ? std::pair{fill.text.size(), fill.left} : nextSlice(fill);
    fill.at.setPosition(fill.at.position() + int(cut), QTextCursor::KeepAnchor);
    fill.left -= cut;
    const qsizetype from = std::exchange(fill.done, end);
    fill.inserting = true;
    if (fill.step)
        fill.at.beginEditBlock();
    if (end > from)
        fill.at.insertText(fill.text.sliced(from, end - from));
    else
        fill.at.removeSelectedText();
    if (fill.step)
        fill.at.endEditBlock();
    fill.inserting = false;
    if (follows)
        m_edit->setTextCursor(fill.at);
    if (fill.done < fill.text.size() || fill.left > 0)
        fillNextTurn();
    else
        endFill();
}

void QtTextBuffer::endFill()
{
    const std::unique_ptr<Fill> done = std::move(m_fill);
    if (done->step) {
        done->step->after = m_text;
        m_edit->document()->appendUndoItem(new StepEdge(*this, done->step, false));
    } else {
        m_edit->document()->setUndoRedoEnabled(true);
    }
    if (done->selection)
        select(*done->selection);
    emit filled();
}

void QtTextBuffer::startReplay(std::shared_ptr<const Step> step, bool undoing)
{
    if (m_replay || m_fill || !m_edit)
        return;
    m_replay = std::make_unique<Replay>(Replay{.step = std::move(step), .undoing = undoing});
    replayNextTurn();
}

void QtTextBuffer::replayReached()
{
    if (m_replay)
        m_replay->reached = true;
}

void QtTextBuffer::replayNextTurn()
{
    m_replay->next = m_scheduler.post([self = QPointer(this)] {
        if (self && self->m_replay)
            self->replaySome(false);
    });
}

// Takes back or puts back one slice, or all that is left when `all`, through the edit's own
// history. The caret ends where the edit's undo or redo of the step as one leaves it: after the
// text that came back.
void QtTextBuffer::replaySome(bool all)
{
    if (!m_edit) {
        m_replay.reset();
        return;
    }
    Replay &replay = *m_replay;
    QTextDocument &document = *m_edit->document();
    do {
        // A history cleared meanwhile has no other edge to reach.
        if (!(replay.undoing ? document.isUndoAvailable() : document.isRedoAvailable()))
            replay.reached = true;
        else if (replay.undoing)
            document.undo();
        else
            document.redo();
    } while (all && !replay.reached);
    if (!replay.reached) {
        replayNextTurn();
        return;
    }
    const std::unique_ptr<Replay> done = std::move(m_replay);
    const Step &step = *done->step;
    QTextCursor caret(m_edit->document());
    caret.setPosition(int(clamped(step.from + (done->undoing ? step.removed : step.inserted))));
    m_edit->setTextCursor(caret);
    emit filled();
}

} // namespace tavrix
