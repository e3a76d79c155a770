#include "DAVev/Markdown/QtTextBuffer.h"

#include "DAVev/Panel/PanelTween.h"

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
    : TextBuffer(&edit), m_edit(&edit), m_glide(new PanelTween(scheduler, this)),
      m_text(edit.document()->toRawText().replace(QChar::ParagraphSeparator, u'\n'))
{
    connect(edit.document(), &QTextDocument::contentsChange, this, &QtTextBuffer::follow);
}

QtTextBuffer::~QtTextBuffer() = default;

QString QtTextBuffer::text() const
{
    return m_edit ? m_text : QString();
}

// The document may count its closing paragraph end among the characters it reports: the
// change is clamped to the text, and read afresh whole should it still not add up.
void QtTextBuffer::follow(int position, int removed, int added)
{
    if (!m_edit)
        return;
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

bool QtTextBuffer::replace(Range range, const QString &text)
{
    if (!m_edit || m_edit->isReadOnly() || range.location < 0 || range.length < 0 || clamped(range.end()) != range.end())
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

} // namespace tavrix
