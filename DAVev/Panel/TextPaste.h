#pragma once

#include "Platform/Pasteboard/Pasteboard.h"

#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>

class QMenu;
class QWidget;

namespace tavrix {

// Every paste into a text field or editor of the application, read through the one clipboard
// reader so that an owner that never answers holds up nothing. While one lives it catches, for
// Qt's own text widgets (QLineEdit, QPlainTextEdit, QTextEdit), the paste keys, the middle
// click and the edit menu, whose paths would each wait on the owner inside Qt, and inserts the
// text once the owner answered; a widget that reads the pasteboard itself says so with
// `pastesItself`. Where a paste found no answer, `notify` says so. Main thread only.
class TextPaste : public QObject {
    Q_OBJECT
public:
    // Set on a widget whose own paste keys and edit menu read the pasteboard already.
    static inline const char *const pastesItself = "tavrixPastesItself";

    TextPaste(platform::Pasteboard &pasteboard, std::function<void(const QString &)> notify);
    ~TextPaste() override;

    // Reads `selection` for `widget` and hands what it held to `insert`, unless `widget` is gone
    // by then. Without a TextPaste (tools, tests) Qt's clipboard is read at once.
    static void read(QWidget &widget, platform::Pasteboard::Selection selection, const QStringList &formats,
                     std::function<void(const platform::PasteboardContents &)> insert);
    // Says where the user pasted that the clipboard's owner did not answer.
    static void tellNoAnswer();
    // Reads `selection` and inserts what it held into a Qt text widget at its cursor.
    static void pasteInto(QWidget &edit, platform::Pasteboard::Selection selection);
    // The edit menu of a Qt text widget, in the panels' look; its Paste reads through `read`.
    static std::unique_ptr<QMenu> editMenu(QWidget &edit);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    platform::Pasteboard &m_pasteboard;
    std::function<void(const QString &)> m_notify;
    // The widget a middle button went down on, whose release pastes.
    QPointer<QWidget> m_middlePressed;
};

} // namespace tavrix
