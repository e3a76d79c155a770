#pragma once

#include <QWidget>

#include <functional>

class QLabel;
class QPlainTextEdit;

namespace tavrix::platform {
class Scheduler;
}

namespace tavrix {

class PanelFooterButton;
class ScratchpadStore;

// The scratchpad panel's content: the title, the note's editor with its placeholder, the
// character count and the Copy and Clear buttons. Edits go straight to the store.
class ScratchpadPanelView : public QWidget {
    Q_OBJECT
public:
    static constexpr QSize contentSize{380, 440};
    static constexpr double copiedDuration = 1.3;

    // `copy` puts the whole note on the clipboard.
    ScratchpadPanelView(ScratchpadStore &store, platform::Scheduler &scheduler, std::function<void()> copy, QWidget *parent = nullptr);

    QPlainTextEdit &editor() const { return *m_editor; }
    QLabel &placeholder() const { return *m_placeholder; }
    QLabel &count() const { return *m_count; }
    PanelFooterButton &copyButton() const { return *m_copy; }
    PanelFooterButton &clearButton() const { return *m_clear; }

private:
    QWidget *makeEditor();
    QWidget *makeFooter();
    void showText(const QString &text);
    void pressCopy();

    ScratchpadStore &m_store;
    platform::Scheduler &m_scheduler;
    std::function<void()> m_copyNote;
    QPlainTextEdit *m_editor = nullptr;
    QLabel *m_placeholder = nullptr;
    QLabel *m_count = nullptr;
    PanelFooterButton *m_copy = nullptr;
    PanelFooterButton *m_clear = nullptr;
};

} // namespace tavrix
