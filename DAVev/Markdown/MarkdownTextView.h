#pragma once

#include "DAVev/Markdown/MarkdownTransfer.h"
#include "DAVev/Markdown/MarkdownTyping.h"
#include "DAVev/Panel/PanelTextEdit.h"
#include "Platform/Pasteboard/Pasteboard.h"

#include <QPointer>

#include <deque>
#include <functional>
#include <memory>
#include <optional>

class QMenu;

namespace tavrix {

// The source pane's text edit: Markdown-aware Return, Tab, Shift+Tab and paired marks, each one
// undoable edit through the buffer. It never takes Ctrl+U for its own line deletion, so the
// formatting strip's underline gets it. Its caret holds still: a blink would wake the process
// twice a second while nobody types, and each wake redraws the window beside the preview.
class MarkdownTextView : public PanelTextEdit {
    Q_OBJECT
public:
    static constexpr int horizontalInset = 12;
    static constexpr int verticalInset = 14;

    explicit MarkdownTextView(QWidget *parent = nullptr);
    ~MarkdownTextView() override;

    using QPlainTextEdit::blockBoundingRect;
    using QPlainTextEdit::firstVisibleBlock;

    // The buffer its edits go through; without one the keys do what a plain editor does. Keys
    // typed while the buffer is still filling wait, in order, until it is full.
    void setBuffer(TextBuffer *buffer);
    // While another text is on its way to take this one's place, nothing edits this one: keys
    // wait, in order, and go into the text that comes.
    void setHolding(bool holding);
    // Where pastes come from; without one, Qt's clipboard.
    void setPasteboard(platform::Pasteboard *pasteboard);
    // Store a pasted or dropped image and answer the Markdown that shows it, or nothing.
    void setOnImageFile(std::function<std::optional<QString>(const QString &path)> store) { m_onImageFile = std::move(store); }
    void setOnImageData(std::function<std::optional<QString>(const QByteArray &data, const QString &ext)> store)
    {
        m_onImageData = std::move(store);
    }

    // The standard menu whose Paste reads the clipboard service, as Ctrl+V and Shift+Insert do.
    std::unique_ptr<QMenu> contextMenu();

protected:
    bool event(QEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void inputMethodEvent(QInputMethodEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    // The selection as plain text, as Qt's own copy gives it. Qt builds a rich fragment of the
    // selection for that, which holds the window for a long one, and X11 asks for it at every
    // change of the selection (a select-all, an undo that selects what came back).
    QMimeData *createMimeDataFromSelection() const override;
    bool canInsertFromMimeData(const QMimeData *source) const override;
    QStringList heldFormats() const override;
    void insertHeld(const QMimeData &held) override;
    // The buffer's text while there is one: a long paste may still be filling the document.
    QString boundedText() const override;
    void dropEvent(QDropEvent *event) override;

private:
    std::optional<MarkdownTyping::Edit> markdownEdit(const QKeyEvent &event) const;
    void perform(const MarkdownTyping::Edit &edit);
    // What a key puts in place of the selection, which goes through the buffer: nothing for
    // Backspace, Delete and Cut, the character for a typed one.
    std::optional<QString> selectionReplacement(const QKeyEvent &event) const;
    void giveBackFlashTime();
    void pasteFromPasteboard();
    bool paste(const MarkdownTransfer &transfer);
    // The Markdown of the transfer's images, one a line; none when there are none.
    std::optional<QString> images(const MarkdownTransfer &transfer) const;
    // True when the view holds or the buffer is still filling: `event` then waits its turn.
    bool held(const QEvent &event);
    void replayHeld();

    std::optional<int> m_desktopFlashTime;
    QPointer<TextBuffer> m_buffer;
    QPointer<platform::Pasteboard> m_pasteboard;
    std::function<std::optional<QString>(const QString &)> m_onImageFile;
    std::function<std::optional<QString>(const QByteArray &, const QString &)> m_onImageData;
    std::deque<std::unique_ptr<QEvent>> m_held;
    bool m_holding = false;
    bool m_dropImagesTried = false;
};

} // namespace tavrix
