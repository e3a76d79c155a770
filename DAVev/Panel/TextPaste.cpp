#include "DAVev/Panel/TextPaste.h"

#include "DAVev/Core/L10n.h"
#include "DAVev/Core/Log.h"
#include "DAVev/Panel/PanelMenu.h"
#include "DAVev/Panel/PanelTextEdit.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QTextEdit>

namespace tavrix {

namespace {

using platform::Pasteboard;

TextPaste *current = nullptr;

// Qt keeps the insertion of an offer, which subclasses refine (bounds, pictures), protected.
struct PlainTextInsertion : QPlainTextEdit {
    using QPlainTextEdit::insertFromMimeData;
};
struct RichTextInsertion : QTextEdit {
    using QTextEdit::insertFromMimeData;
};

// What an edit menu acts on, for each kind of Qt text widget.
struct Editing {
    bool canUndo = false;
    bool canRedo = false;
    bool selected = false;
    bool empty = true;
    std::function<void()> undo, redo, cut, copy, erase, selectAll;
};

template <typename Edit>
Editing editingOfDocument(Edit &edit)
{
    return {edit.document()->isUndoAvailable(),
            edit.document()->isRedoAvailable(),
            edit.textCursor().hasSelection(),
            edit.document()->isEmpty(),
            [&edit] { edit.undo(); },
            [&edit] { edit.redo(); },
            [&edit] { edit.cut(); },
            [&edit] { edit.copy(); },
            [&edit] {
                QTextCursor cursor = edit.textCursor();
                cursor.removeSelectedText();
            },
            [&edit] { edit.selectAll(); }};
}

Editing editingOf(QWidget &edit)
{
    if (auto *line = qobject_cast<QLineEdit *>(&edit))
        return {line->isUndoAvailable(),
                line->isRedoAvailable(),
                line->hasSelectedText(),
                line->text().isEmpty(),
                [line] { line->undo(); },
                [line] { line->redo(); },
                [line] { line->cut(); },
                [line] { line->copy(); },
                [line] { line->del(); },
                [line] { line->selectAll(); }};
    if (auto *plain = qobject_cast<QPlainTextEdit *>(&edit))
        return editingOfDocument(*plain);
    return editingOfDocument(static_cast<QTextEdit &>(edit));
}

// The Qt text widget an event to `watched` reaches: the widget itself, or the editor whose
// viewport takes its mouse and menu events.
QWidget *textWidgetOf(QObject *watched)
{
    if (qobject_cast<QLineEdit *>(watched) || qobject_cast<QPlainTextEdit *>(watched) || qobject_cast<QTextEdit *>(watched))
        return static_cast<QWidget *>(watched);
    QObject *parent = watched->parent();
    auto *plain = qobject_cast<QPlainTextEdit *>(parent);
    if (plain && plain->viewport() == watched)
        return plain;
    auto *rich = qobject_cast<QTextEdit *>(parent);
    if (rich && rich->viewport() == watched)
        return rich;
    return nullptr;
}

bool isReadOnly(const QWidget &edit)
{
    if (const auto *line = qobject_cast<const QLineEdit *>(&edit))
        return line->isReadOnly();
    if (const auto *plain = qobject_cast<const QPlainTextEdit *>(&edit))
        return plain->isReadOnly();
    return static_cast<const QTextEdit &>(edit).isReadOnly();
}

QStringList formatsFor(const QWidget &edit)
{
    QStringList formats{Pasteboard::plainText};
    if (const auto *panel = qobject_cast<const PanelTextEdit *>(&edit))
        for (const QString &format : panel->heldFormats())
            formats << (format == PanelTextEdit::imageFormat ? Pasteboard::anyImage : format);
    return formats;
}

// What a read brought, as Qt's insertion takes an offer.
std::unique_ptr<QMimeData> offerOf(const platform::PasteboardContents &contents)
{
    auto offer = std::make_unique<QMimeData>();
    for (auto it = contents.fetched.cbegin(); it != contents.fetched.cend(); ++it)
        if (it.key() != Pasteboard::plainText)
            offer->setData(it.key(), it.value());
    if (const auto text = contents.text())
        offer->setText(*text);
    if (const auto image = contents.image())
        offer->setImageData(*image);
    return offer;
}

void insertInto(QWidget &edit, const platform::PasteboardContents &contents)
{
    if (isReadOnly(edit))
        return;
    if (auto *line = qobject_cast<QLineEdit *>(&edit)) {
        if (const auto text = contents.text(); text && !text->isEmpty())
            line->insert(*text);
        return;
    }
    const std::unique_ptr<QMimeData> offer = offerOf(contents);
    if (offer->formats().isEmpty())
        return;
    if (auto *plain = qobject_cast<QPlainTextEdit *>(&edit))
        (plain->*(&PlainTextInsertion::insertFromMimeData))(offer.get());
    else if (auto *rich = qobject_cast<QTextEdit *>(&edit))
        (rich->*(&RichTextInsertion::insertFromMimeData))(offer.get());
}

// A middle click pastes where it lands.
void placeCursor(QWidget &edit, const QPoint &at)
{
    if (auto *line = qobject_cast<QLineEdit *>(&edit)) {
        line->deselect();
        line->setCursorPosition(line->cursorPositionAt(at));
    } else if (auto *plain = qobject_cast<QPlainTextEdit *>(&edit)) {
        plain->setTextCursor(plain->cursorForPosition(at));
    } else if (auto *rich = qobject_cast<QTextEdit *>(&edit)) {
        rich->setTextCursor(rich->cursorForPosition(at));
    }
}

bool isPasteKey(const QEvent &event)
{
    return (event.type() == QEvent::KeyPress || event.type() == QEvent::ShortcutOverride)
           && static_cast<const QKeyEvent &>(event).matches(QKeySequence::Paste);
}

} // namespace

TextPaste::TextPaste(platform::Pasteboard &pasteboard, std::function<void(const QString &)> notify)
    : m_pasteboard(pasteboard), m_notify(std::move(notify))
{
    current = this;
    qApp->installEventFilter(this);
}

TextPaste::~TextPaste()
{
    if (current == this)
        current = nullptr;
}

void TextPaste::read(QWidget &widget, platform::Pasteboard::Selection selection, const QStringList &formats,
                     std::function<void(const platform::PasteboardContents &)> insert)
{
    if (!current) {
        const QMimeData *offer =
            QGuiApplication::clipboard()->mimeData(selection == Pasteboard::Selection::primary ? QClipboard::Selection : QClipboard::Clipboard);
        platform::PasteboardContents contents;
        if (offer && offer->hasText())
            contents.fetched.insert(Pasteboard::plainText, offer->text().toUtf8());
        insert(contents);
        return;
    }
    current->m_pasteboard.read({selection, formats}, &widget, [insert = std::move(insert)](const Pasteboard::Reading &reading) {
        if (reading.outcome == Pasteboard::Reading::Outcome::noAnswer)
            tellNoAnswer();
        insert(reading.contents);
    });
}

void TextPaste::tellNoAnswer()
{
    Log::event(QStringLiteral("clip"), QStringLiteral("paste: the clipboard's owner did not answer"));
    if (current && current->m_notify)
        current->m_notify(L("clip.ownerNoAnswer"));
}

void TextPaste::pasteInto(QWidget &edit, platform::Pasteboard::Selection selection)
{
    read(edit, selection, formatsFor(edit), [edit = &edit](const platform::PasteboardContents &contents) { insertInto(*edit, contents); });
}

// Qt's own menu would ask the clipboard's owner whether it holds text before it opens: Paste is
// available while anyone offers the clipboard, and reads when chosen.
std::unique_ptr<QMenu> TextPaste::editMenu(QWidget &edit)
{
    auto menu = std::make_unique<PanelMenu>(&edit);
    const Editing editing = editingOf(edit);
    const bool editable = !isReadOnly(edit);
    // Qt's own texts, mnemonics and names, as its text fields give them: P in the menu pastes.
    const auto add = [&menu](const char *name, const char *text, bool enabled, std::function<void()> act) {
        QAction *action = menu->addAction(QCoreApplication::translate("QWidgetTextControl", text));
        action->setObjectName(QLatin1String(name));
        action->setEnabled(enabled);
        QObject::connect(action, &QAction::triggered, menu.get(), std::move(act));
    };
    if (editable) {
        add("edit-undo", "&Undo", editing.canUndo, editing.undo);
        add("edit-redo", "&Redo", editing.canRedo, editing.redo);
        menu->addSeparator();
        add("edit-cut", "Cu&t", editing.selected, editing.cut);
    }
    add("edit-copy", "&Copy", editing.selected, editing.copy);
    if (editable) {
        add("edit-paste", "&Paste", !current || current->m_pasteboard.isOffered(),
            [edit = &edit] { pasteInto(*edit, Pasteboard::Selection::clipboard); });
        add("edit-delete", "Delete", editing.selected, editing.erase);
    }
    menu->addSeparator();
    add("select-all", "Select All", !editing.empty, editing.selectAll);
    return menu;
}

bool TextPaste::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::ShortcutOverride:
    case QEvent::KeyPress: {
        QWidget *edit = isPasteKey(*event) ? textWidgetOf(watched) : nullptr;
        if (!edit || edit->property(pastesItself).toBool())
            return false;
        event->accept();
        if (event->type() == QEvent::KeyPress)
            pasteInto(*edit, Pasteboard::Selection::clipboard);
        return true;
    }
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick: {
        auto *mouse = static_cast<QMouseEvent *>(event);
        QWidget *edit = mouse->button() == Qt::MiddleButton ? textWidgetOf(watched) : nullptr;
        if (!edit || isReadOnly(*edit) || !QGuiApplication::clipboard()->supportsSelection())
            return false;
        if (event->type() == QEvent::MouseButtonPress) {
            m_middlePressed = edit;
        } else if (event->type() == QEvent::MouseButtonRelease && m_middlePressed == edit) {
            m_middlePressed.clear();
            placeCursor(*edit, mouse->position().toPoint());
            pasteInto(*edit, Pasteboard::Selection::primary);
        }
        return true;
    }
    case QEvent::ContextMenu: {
        QWidget *edit = textWidgetOf(watched);
        if (!edit || edit->property(pastesItself).toBool() || edit->contextMenuPolicy() != Qt::DefaultContextMenu)
            return false;
        editMenu(*edit)->exec(static_cast<QContextMenuEvent *>(event)->globalPos());
        return true;
    }
    default:
        return false;
    }
}

} // namespace tavrix
