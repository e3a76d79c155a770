#include "DAVev/Markdown/MarkdownTextView.h"

#include "DAVev/Panel/TextPaste.h"

#include <QContextMenuEvent>
#include <QDropEvent>
#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QScopedValueRollback>
#include <QStyleHints>
#include <QTextBlock>
#include <QTextLayout>

#include <utility>

namespace tavrix {

MarkdownTextView::MarkdownTextView(QWidget *parent) : PanelTextEdit(parent)
{
    setLineWrapMode(QPlainTextEdit::WidgetWidth);
    setFrameShape(QFrame::NoFrame);
    setTabChangesFocus(false);
    setViewportMargins(horizontalInset, verticalInset, horizontalInset, verticalInset);
}

// A view that goes while it holds the keyboard hears no focus-out of its own.
MarkdownTextView::~MarkdownTextView()
{
    giveBackFlashTime();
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

void MarkdownTextView::setBuffer(TextBuffer *buffer)
{
    if (m_buffer)
        disconnect(m_buffer, &TextBuffer::filled, this, &MarkdownTextView::replayHeld);
    m_buffer = buffer;
    if (buffer)
        connect(buffer, &TextBuffer::filled, this, &MarkdownTextView::replayHeld);
}

void MarkdownTextView::setHolding(bool holding)
{
    m_holding = holding;
    setReadOnly(holding);
    replayHeld();
}

bool MarkdownTextView::held(const QEvent &event)
{
    if (!m_holding && !(m_buffer && m_buffer->isFilling()))
        return false;
    m_held.emplace_back(event.clone());
    return true;
}

// A key that starts another fill leaves the ones after it waiting for that one.
void MarkdownTextView::replayHeld()
{
    while (!m_held.empty() && !m_holding && !(m_buffer && m_buffer->isFilling())) {
        const std::unique_ptr<QEvent> event = std::move(m_held.front());
        m_held.pop_front();
        if (event->type() == QEvent::InputMethod)
            inputMethodEvent(static_cast<QInputMethodEvent *>(event.get()));
        else
            keyPressEvent(static_cast<QKeyEvent *>(event.get()));
    }
}

void MarkdownTextView::inputMethodEvent(QInputMethodEvent *event)
{
    if (held(*event)) {
        event->accept();
        return;
    }
    QPlainTextEdit::inputMethodEvent(event);
}

void MarkdownTextView::keyPressEvent(QKeyEvent *event)
{
    if (held(*event)) {
        event->accept();
        return;
    }
    // Pastes read the application's clipboard service, which may offer what Qt's clipboard lacks.
    if (event->matches(QKeySequence::Paste) && m_pasteboard && m_buffer && !isReadOnly()) {
        pasteFromPasteboard();
        event->accept();
        return;
    }
    if (const auto edit = markdownEdit(*event)) {
        perform(*edit);
        event->accept();
        return;
    }
    // A selection goes out through the buffer, which takes a long one out a slice a turn.
    if (const auto replacement = selectionReplacement(*event)) {
        if (event->matches(QKeySequence::Cut))
            copy();
        m_buffer->replaceSelection(*replacement);
        event->accept();
        return;
    }
    QPlainTextEdit::keyPressEvent(event);
}

// Qt reads the blink period from the application's hints whenever the caret shows, and has no
// setting per widget: the period is 0 while this view holds the keyboard, the desktop's when it
// lets it go, before the next holder reads it.
void MarkdownTextView::focusInEvent(QFocusEvent *event)
{
    QStyleHints &hints = *QGuiApplication::styleHints();
    if (!m_desktopFlashTime)
        m_desktopFlashTime = hints.cursorFlashTime();
    hints.setCursorFlashTime(0);
    QPlainTextEdit::focusInEvent(event);
}

void MarkdownTextView::focusOutEvent(QFocusEvent *event)
{
    QPlainTextEdit::focusOutEvent(event);
    giveBackFlashTime();
}

void MarkdownTextView::giveBackFlashTime()
{
    if (m_desktopFlashTime)
        QGuiApplication::styleHints()->setCursorFlashTime(*std::exchange(m_desktopFlashTime, std::nullopt));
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
    if (edit.range.length > 0 || !edit.text.isEmpty())
        m_buffer->replaceAndSelect(edit.range, edit.text, edit.selection);
    else
        m_buffer->select(edit.selection);
}

std::optional<QString> MarkdownTextView::selectionReplacement(const QKeyEvent &event) const
{
    if (!m_buffer || isReadOnly() || !textCursor().hasSelection())
        return std::nullopt;
    const Qt::KeyboardModifiers modifiers = event.modifiers() & ~Qt::KeypadModifier;
    const bool deletes = (event.key() == Qt::Key_Backspace || event.key() == Qt::Key_Delete)
                         && (modifiers == Qt::NoModifier || modifiers == Qt::ControlModifier);
    if (deletes || event.matches(QKeySequence::Cut))
        return QString();
    if ((modifiers == Qt::NoModifier || modifiers == Qt::ShiftModifier) && !event.text().isEmpty() && event.text().at(0).isPrint())
        return event.text();
    return std::nullopt;
}

QMimeData *MarkdownTextView::createMimeDataFromSelection() const
{
    QString text = textCursor().selectedText();
    for (QChar &c : text) {
        if (c == QChar::ParagraphSeparator || c == QChar::LineSeparator || c == QChar(0xFDD0) || c == QChar(0xFDD1))
            c = u'\n';
        else if (c == QChar::Nbsp)
            c = u' ';
    }
    auto *data = new QMimeData;
    data->setText(text);
    return data;
}

// A file manager may offer its files as a file list alone, which Qt reads as an empty text and
// would refuse: their images are attachments all the same.
bool MarkdownTextView::canInsertFromMimeData(const QMimeData *source) const
{
    return !MarkdownTransfer::imageFilesOf(*source).isEmpty() || QPlainTextEdit::canInsertFromMimeData(source);
}

QStringList MarkdownTextView::heldFormats() const
{
    return MarkdownTransfer::mimeFormats();
}

// What Qt inserts itself (a dropped text, the selection on a middle click) is what it was given;
// a text goes in through the buffer, a long one a slice at a time like a paste.
void MarkdownTextView::insertHeld(const QMimeData &held)
{
    if (m_buffer)
        m_buffer->finishFilling();
    if (paste(MarkdownTransfer::fromMime(held)))
        return;
    if (!held.hasText() || !m_buffer)
        PanelTextEdit::insertHeld(held);
    else if (admits(held.text()))
        m_buffer->replaceSelection(held.text());
}

void MarkdownTextView::pasteFromPasteboard()
{
    m_pasteboard->read({platform::Pasteboard::Selection::clipboard, MarkdownTransfer::pasteboardFormats()}, this,
                       [this](const platform::Pasteboard::Reading &reading) {
                           if (reading.outcome == platform::Pasteboard::Reading::Outcome::noAnswer)
                               TextPaste::tellNoAnswer();
                           if (!m_buffer || isReadOnly())
                               return;
                           m_buffer->finishFilling();
                           const MarkdownTransfer transfer = MarkdownTransfer::fromPasteboard(reading.contents);
                           if (!paste(transfer) && transfer.text && admits(*transfer.text))
                               m_buffer->replaceSelection(*transfer.text);
                       });
}

void MarkdownTextView::setPasteboard(platform::Pasteboard *pasteboard)
{
    m_pasteboard = pasteboard;
    setProperty(TextPaste::pastesItself, pasteboard != nullptr);
}

QString MarkdownTextView::boundedText() const
{
    return m_buffer ? m_buffer->text() : PanelTextEdit::boundedText();
}

std::unique_ptr<QMenu> MarkdownTextView::contextMenu()
{
    // The menu's own items edit the document directly.
    if (m_buffer)
        m_buffer->finishFilling();
    std::unique_ptr<QMenu> menu = TextPaste::editMenu(*this);
    // A menu is a window of its own: it takes the editor's dark palette only when given it, with
    // unavailable items greyed rather than etched in white.
    QPalette ink = palette();
    for (const auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        ink.setColor(QPalette::Disabled, role, ink.color(QPalette::PlaceholderText));
    ink.setColor(QPalette::Disabled, QPalette::Light, Qt::transparent);
    menu->setPalette(ink);
    // A selection goes out through the buffer, which takes a long one out a slice a turn.
    for (const auto &[name, copied] : {std::pair{"edit-cut", true}, std::pair{"edit-delete", false}}) {
        QAction *action = m_buffer ? menu->findChild<QAction *>(QLatin1String(name)) : nullptr;
        if (!action)
            continue;
        action->disconnect();
        connect(action, &QAction::triggered, this, [this, copied] {
            if (copied)
                copy();
            if (m_buffer)
                m_buffer->replaceSelection({});
        });
    }
    QAction *pasteAction = menu->findChild<QAction *>(QStringLiteral("edit-paste"));
    if (!pasteAction || !m_pasteboard || !m_buffer)
        return menu;
    // Qt's item would read and ask Qt's clipboard, which may lack what the clipboard service offers.
    pasteAction->disconnect();
    pasteAction->setEnabled(!isReadOnly() && m_pasteboard->isOffered());
    connect(pasteAction, &QAction::triggered, this, &MarkdownTextView::pasteFromPasteboard);
    return menu;
}

void MarkdownTextView::contextMenuEvent(QContextMenuEvent *event)
{
    contextMenu()->exec(event->globalPos());
}

bool MarkdownTextView::paste(const MarkdownTransfer &transfer)
{
    if (!m_buffer)
        return false;
    const TextBuffer::Range selection = m_buffer->selection();
    if (const auto link = transfer.link(m_buffer->text().mid(selection.location, selection.length))) {
        m_buffer->replaceSelection(*link);
        return true;
    }
    const auto inserted = m_dropImagesTried ? std::nullopt : images(transfer);
    if (inserted)
        m_buffer->replaceSelection(*inserted);
    return inserted.has_value();
}

std::optional<QString> MarkdownTextView::images(const MarkdownTransfer &transfer) const
{
    QStringList lines;
    for (const QString &file : transfer.imageFiles)
        if (const auto markdown = m_onImageFile ? m_onImageFile(file) : std::nullopt)
            lines.append(*markdown);
    if (lines.isEmpty() && transfer.png && m_onImageData)
        if (const auto markdown = m_onImageData(*transfer.png, QStringLiteral("png")))
            lines.append(*markdown);
    if (lines.isEmpty())
        return std::nullopt;
    return lines.join(u'\n');
}

// Images go in at the selection, not where they were dropped, each on a line of its own.
void MarkdownTextView::dropEvent(QDropEvent *event)
{
    if (m_buffer)
        m_buffer->finishFilling();
    const auto inserted =
        m_buffer && event->mimeData() ? images(MarkdownTransfer::fromMime(*hold(*event->mimeData(), heldFormats()))) : std::nullopt;
    if (!inserted) {
        // Images that could not be stored are not tried again, nor told of twice, by Qt's own drop.
        const QScopedValueRollback tried(m_dropImagesTried, true);
        QPlainTextEdit::dropEvent(event);
        return;
    }
    m_buffer->replaceSelection(*inserted + u'\n');
    event->acceptProposedAction();
}

} // namespace tavrix
