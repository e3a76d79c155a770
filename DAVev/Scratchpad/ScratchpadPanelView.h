#pragma once

#include "Platform/Runtime/SerialQueue.h"

#include <QWidget>

#include <functional>

class QLabel;

namespace tavrix {

class PanelFooterButton;
class ScratchpadStore;
class WrapTextEdit;

// The scratchpad panel's content: the title, the note's editor with its placeholder, the
// character count and the Copy and Clear buttons. Edits go straight to the store. The editor is
// the long-text one: a note of megabytes on one line keeps the panel answering.
class ScratchpadPanelView : public QWidget {
    Q_OBJECT
public:
    static constexpr QSize contentSize{380, 440};
    static constexpr double copiedDuration = 1.3;

    // A longer note is counted on a queue of its own: a count of megabytes takes a while.
    static constexpr qsizetype countedAtOnce = 65'536;

    // `copy` puts the whole note on the clipboard.
    ScratchpadPanelView(ScratchpadStore &store, platform::Scheduler &scheduler, platform::SerialQueue::Mode queueMode,
                        std::function<void()> copy, QWidget *parent = nullptr);

    WrapTextEdit &editor() const { return *m_editor; }
    QLabel &placeholder() const { return *m_placeholder; }
    QLabel &count() const { return *m_count; }
    PanelFooterButton &copyButton() const { return *m_copy; }
    PanelFooterButton &clearButton() const { return *m_clear; }

private:
    QWidget *makeEditor();
    QWidget *makeFooter();
    void showText(const QString &text);
    void showCount(const QString &text);
    // Counts the last long note not yet counted; a count that comes after the note changed
    // again shows nothing, and the note is counted again.
    void countOnQueue();
    void pressCopy();

    ScratchpadStore &m_store;
    platform::Scheduler &m_scheduler;
    std::function<void()> m_copyNote;
    WrapTextEdit *m_editor = nullptr;
    QLabel *m_placeholder = nullptr;
    QLabel *m_count = nullptr;
    PanelFooterButton *m_copy = nullptr;
    PanelFooterButton *m_clear = nullptr;
    int m_countGeneration = 0;
    QString m_uncounted;
    bool m_counting = false;
    // Last: destroyed first, so that a count under way ends while the rest still exists.
    platform::SerialQueue m_countQueue;
};

} // namespace tavrix
