#include "DAVev/Markdown/MarkdownTextView.h"

#include <QKeyEvent>
#include <QTextBlock>
#include <QTextLayout>

namespace tavrix {

MarkdownTextView::MarkdownTextView(QWidget *parent) : QPlainTextEdit(parent)
{
    setLineWrapMode(QPlainTextEdit::WidgetWidth);
    setFrameShape(QFrame::NoFrame);
    setTabChangesFocus(false);
    setViewportMargins(horizontalInset, verticalInset, horizontalInset, verticalInset);
}

bool MarkdownTextView::event(QEvent *event)
{
    if (event->type() == QEvent::ShortcutOverride) {
        const auto *key = static_cast<QKeyEvent *>(event);
        if (key->keyCombination() == QKeyCombination(Qt::ControlModifier, Qt::Key_U)) {
            event->ignore();
            return true;
        }
    }
    return QPlainTextEdit::event(event);
}

void MarkdownTextView::keyPressEvent(QKeyEvent *event)
{
    if (const auto edit = markdownEdit(*event)) {
        perform(*edit);
        event->accept();
        return;
    }
    QPlainTextEdit::keyPressEvent(event);
}

std::optional<MarkdownTyping::Edit> MarkdownTextView::markdownEdit(const QKeyEvent &event) const
{
    const QTextLayout *layout = textCursor().block().layout();
    if (!m_buffer || (layout && !layout->preeditAreaText().isEmpty()))
        return std::nullopt;
    const QString text = m_buffer->text();
    const TextBuffer::Range selection = m_buffer->selection();
    const Qt::KeyboardModifiers modifiers = event.modifiers() & ~Qt::KeypadModifier;
    if (event.key() == Qt::Key_Backtab)
        return MarkdownTyping::backtab(text, selection);
    if (modifiers != Qt::NoModifier && modifiers != Qt::ShiftModifier)
        return std::nullopt;
    if (modifiers == Qt::NoModifier && (event.key() == Qt::Key_Return || event.key() == Qt::Key_Enter))
        return MarkdownTyping::newline(text, selection);
    if (modifiers == Qt::NoModifier && event.key() == Qt::Key_Tab)
        return MarkdownTyping::tab(text, selection);
    if (event.text().size() == 1 && event.text().at(0).isPrint())
        return MarkdownTyping::typed(text, selection, event.text().at(0));
    return std::nullopt;
}

void MarkdownTextView::perform(const MarkdownTyping::Edit &edit)
{
    if ((edit.range.length > 0 || !edit.text.isEmpty()) && !m_buffer->replace(edit.range, edit.text))
        return;
    m_buffer->select(edit.selection);
}

} // namespace tavrix
