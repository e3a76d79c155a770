#include "DAVev/Markdown/MarkdownTextView.h"

#include <QKeyEvent>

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

} // namespace tavrix
