#include "DAVev/Markdown/MarkdownEditorWindow.h"

#include "DAVev/Panel/PanelInk.h"

#include <QCloseEvent>
#include <QVBoxLayout>

namespace tavrix {

MarkdownEditorWindow::MarkdownEditorWindow(MarkdownEditorView::Inputs inputs, QWidget *parent)
    : QWidget(parent, Qt::Window)
{
    setObjectName(QStringLiteral("markdownEditor"));
    setPalette(PanelInk::darkPalette());
    setAutoFillBackground(true);
    setMinimumSize(minimumWidth, minimumHeight);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_view = new MarkdownEditorView(std::move(inputs), this);
    layout->addWidget(m_view);
}

MarkdownEditorWindow::~MarkdownEditorWindow() = default;

void MarkdownEditorWindow::present()
{
    m_view->restorePreview();
    if (isMinimized())
        setWindowState(windowState() & ~Qt::WindowMinimized);
    show();
    raise();
    activateWindow();
    m_view->focusSource();
}

void MarkdownEditorWindow::withdraw()
{
    hide();
    m_view->releasePreview();
}

void MarkdownEditorWindow::closeEvent(QCloseEvent *event)
{
    if (m_shouldClose && !m_shouldClose()) {
        event->ignore();
        return;
    }
    event->accept();
    // The renderer ends with the web view; the next show builds the preview anew.
    m_view->releasePreview();
    if (m_onClosed)
        m_onClosed();
}

} // namespace tavrix
