#pragma once

#include "DAVev/Markdown/MDEditingBridge.h"
#include "DAVev/Markdown/MDLineChannel.h"
#include "DAVev/Markdown/QtTextBuffer.h"
#include "DAVev/Panel/PanelInk.h"
#include "tests/Support/ChosenLanguage.h"
#include "tests/Support/ManualScheduler.h"

#include <QPlainTextEdit>
#include <QTextCursor>
#include <QVBoxLayout>
#include <QWidget>

namespace tavrix::test {

// A window with the real editing bridge over a text edit, texts in English. A text with its
// selection is written with "«" and "»" around it ("«»" is the caret).
class MarkdownEditorFixture {
public:
    MarkdownEditorFixture()
    {
        window.resize(900, 500);
        // The editor window is dark whatever the desktop's theme.
        window.setPalette(PanelInk::darkPalette());
        window.setAutoFillBackground(true);
        column = new QVBoxLayout(&window);
        edit = new QPlainTextEdit;
        buffer = new QtTextBuffer(*edit, scheduler);
        bridge.setTextBuffer(buffer);
    }

    void put(const QString &marked)
    {
        const qsizetype open = marked.indexOf(u'«');
        const qsizetype close = marked.indexOf(u'»');
        QString text = marked;
        text.remove(close, 1).remove(open, 1);
        edit->setPlainText(text);
        buffer->select({open, close - open - 1});
    }

    QString marked() const
    {
        const TextBuffer::Range selection = buffer->selection();
        return buffer->text().insert(selection.end(), u'»').insert(selection.location, u'«');
    }

    ChosenLanguage english{QStringLiteral("en")};
    ManualScheduler scheduler;
    MDEditingBridge bridge;
    MDLineChannel scroll{0};
    QWidget window;
    QVBoxLayout *column;
    QPlainTextEdit *edit;
    QtTextBuffer *buffer;
};

} // namespace tavrix::test
