#pragma once

#include "DAVev/Markdown/MDDisplayMode.h"
#include "DAVev/Markdown/MDDocStats.h"
#include "DAVev/Markdown/MarkdownEditorActions.h"
#include "DAVev/Markdown/MarkdownPreviewView.h"
#include "DAVev/Markdown/MarkdownTOCSidebar.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class QLabel;
class QSplitter;
class QVBoxLayout;

namespace tavrix {

namespace platform {
class Pasteboard;
class Scheduler;
class Workspace;
} // namespace platform
class MDEditingBridge;
class MDLineChannel;
class MarkdownModel;
class MarkdownSettings;
class MarkdownSourceView;
class MarkdownToolbar;
class MarkdownTopBar;

// The editor window's content, top to bottom: the top bar, the formatting strip, the panes
// (contents, source, preview) and the status bar. It owns the display mode and feeds the panes
// from the model and the settings; every document command goes back through an action.
class MarkdownEditorView : public QWidget {
    Q_OBJECT
public:
    using Actions = MarkdownEditorActions;
    struct Inputs {
        MarkdownModel &model;
        MDLineChannel &s2p;
        MDLineChannel &p2s;
        MDEditingBridge &bridge;
        MarkdownSettings &settings;
        platform::Scheduler &scheduler;
        platform::Pasteboard &pasteboard;
        platform::Workspace &workspace;
        MarkdownPreviewView::MakeWebView makeWebView;
        std::optional<QString> pageFolder;
        Actions actions;
    };

    static constexpr int sourceMinimumWidth = 320;
    static constexpr int previewMinimumWidth = 320;
    static constexpr double tocDuration = 0.2;
    static constexpr int nominalWidth = 1120;

    explicit MarkdownEditorView(Inputs inputs, QWidget *parent = nullptr);
    ~MarkdownEditorView() override;

    MDDisplayMode mode() const { return m_mode; }
    void setMode(MDDisplayMode mode);

    MarkdownTopBar &topBar() const { return *m_topBar; }
    MarkdownToolbar &toolbar() const { return *m_toolbar; }
    // The strip's row: the strip and the hairline under it.
    QWidget &toolbarRow() const { return *m_toolbarRow; }
    MarkdownSourceView &sourceView() const { return *m_source; }
    // None while the mode or a closed window hides it.
    MarkdownPreviewView *previewView() const { return m_preview; }
    // None while the contents are off.
    MarkdownTOCSidebar *sidebar() const { return m_sidebar; }
    QSplitter &panes() const { return *m_panes; }
    QLabel &statusLabel() const { return *m_status; }
    // Where a running export is, shown before the counts; empty when none runs.
    void setExportStatus(const QString &text);

    // A closed window lets its web view go; the next show builds the preview anew.
    void releasePreview();
    void restorePreview();
    void focusSource();

    static QString statusText(const MDDocStats &stats);
    static MarkdownPageScripts::Appearance appearance(const MarkdownSettings &settings);

private:
    void buildTopBar();
    void buildToolbar();
    void rebuildChrome();
    void showPanes();
    void syncSidebar();
    void toggleSidebar();
    void ensurePreview();
    void equalPanes();
    void updatePreview();
    void updateStatus();

    Inputs m_inputs;
    MDDisplayMode m_mode = MDDisplayMode::split;
    bool m_previewWanted = false;
    QVBoxLayout *m_column;
    MarkdownTopBar *m_topBar = nullptr;
    QWidget *m_toolbarRow = nullptr;
    MarkdownToolbar *m_toolbar = nullptr;
    QSplitter *m_panes;
    QPointer<MarkdownTOCSidebar> m_sidebar;
    MarkdownSourceView *m_source;
    QPointer<MarkdownPreviewView> m_preview;
    QLabel *m_status;
    QString m_exportStatus;
};

} // namespace tavrix
