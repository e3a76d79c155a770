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
}

QString QtTextBuffer::text() const
{
    if (!m_edit)
        return {};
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
    if (text.size() <= fillSlice)
        return TextBuffer::replaceSelection(text);
    m_fill = std::make_unique<Fill>(Fill{.text = text, .at = m_edit->textCursor()});
    fillSome(true);
    return true;
}

bool QtTextBuffer::replaceAndSelect(Range range, const QString &text, Range selection)
{
    finishFilling();
    if (text.size() <= fillSlice) {
        if (!replace(range, text))
            return false;
        select(selection);
        return true;
    }
    if (!editable(range))
        return false;
    QTextCursor at(m_edit->document());
    at.setPosition(int(range.location));
    m_fill = std::make_unique<Fill>(Fill{.text = text, .at = at, .left = range.length, .replaced = range.length, .selection = selection});
    // The caller has work of its own in this turn.
    fillNextTurn();
    return true;
}

qsizetype QtTextBuffer::settledLength() const
{
    if (!m_edit)
        return 0;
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
    m_fill = std::make_unique<Fill>(Fill{.text = text, .done = first, .at = end, .undoable = false, .selection = selection});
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
    if (!m_fill)
        return;
    m_fill->next.cancel();
    fillSome(false, true);
}

qsizetype QtTextBuffer::sliceEnd(const QString &text, qsizetype from)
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

void QtTextBuffer::fillNextTurn()
{
    m_fill->next = m_scheduler.post([self = QPointer(this)] {
        if (self && self->m_fill)
            self->fillSome(false);
    });
}

// In proportion to the new text, and after a line break where one is near, as slices are cut.
void QtTextBuffer::cutReplaced(Fill &fill, qsizetype end)
{
    if (fill.left == 0)
        return;
    const qsizetype at = fill.at.position();
    const qsizetype gone = fill.replaced - fill.left;
    const qsizetype due = end == fill.text.size() ? fill.left : fill.replaced * end / fill.text.size() - gone;
    qsizetype cut = due;
    if (cut < fill.left) {
        const qsizetype lineBreak = m_text.lastIndexOf(u'\n', at + cut);
        if (lineBreak >= at && lineBreak + 1 - at > cut / 2)
            cut = lineBreak + 1 - at;
        else if (cut > 0 && m_text.at(at + cut - 1).isHighSurrogate())
            ++cut;
    }
    cut = std::min(cut, fill.left);
    if (cut <= 0)
        return;
    fill.at.setPosition(int(at + cut), QTextCursor::KeepAnchor);
    fill.left -= cut;
}

// Puts in the next slice, or all that is left when `all`; when something is left, the next turn
// of the event loop goes on.
void QtTextBuffer::fillSome(bool first, bool all)
{
    if (!m_edit) {
        m_fill.reset();
        return;
    }
    Fill &fill = *m_fill;
    const QTextCursor caret = m_edit->textCursor();
    const bool follows = !fill.selection && (first || (!caret.hasSelection() && caret.position() == fill.at.position()));
    const qsizetype end = all ? fill.text.size() : sliceEnd(fill.text, fill.done);
    const qsizetype from = std::exchange(fill.done, end);
    fill.inserting = true;
    cutReplaced(fill, end);
    if (!fill.undoable) {
        fill.at.insertText(fill.text.sliced(from, end - from));
    } else {
        if (!std::exchange(fill.begun, true))
            fill.at.beginEditBlock();
        else
            fill.at.joinPreviousEditBlock();
        fill.at.insertText(fill.text.sliced(from, end - from));
        fill.at.endEditBlock();
    }
    fill.inserting = false;
    if (follows)
        m_edit->setTextCursor(fill.at);
    if (fill.done < fill.text.size()) {
        fillNextTurn();
        return;
    }
    const std::unique_ptr<Fill> done = std::move(m_fill);
    if (!done->undoable)
        m_edit->document()->setUndoRedoEnabled(true);
    if (done->selection)
        select(*done->selection);
    emit filled();
}

} // namespace tavrix
