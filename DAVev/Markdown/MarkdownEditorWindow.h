#pragma once

#include "DAVev/Markdown/MarkdownEditorView.h"

#include <QWidget>

#include <functional>

namespace tavrix {

// The editor's ordinary top-level window, drawn dark whatever the desktop's theme. Closing asks
// first, then hides it and keeps it; a hidden window holds no web view.
class MarkdownEditorWindow : public QWidget {
    Q_OBJECT
public:
    static constexpr int minimumWidth = 640;
    static constexpr int minimumHeight = 480;

    explicit MarkdownEditorWindow(MarkdownEditorView::Inputs inputs, QWidget *parent = nullptr);
    ~MarkdownEditorWindow() override;

    MarkdownEditorView &view() const { return *m_view; }

    // Asked when the user closes the window: false keeps it open.
    void setShouldClose(std::function<bool()> shouldClose) { m_shouldClose = std::move(shouldClose); }
    void setOnClosed(std::function<void()> onClosed) { m_onClosed = std::move(onClosed); }

    // Shown, restored when minimised, raised and given the focus.
    void present();
    // Hidden without asking, holding no web view, as an accepted close leaves it.
    void withdraw();

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    MarkdownEditorView *m_view;
    std::function<bool()> m_shouldClose;
    std::function<void()> m_onClosed;
};

} // namespace tavrix
