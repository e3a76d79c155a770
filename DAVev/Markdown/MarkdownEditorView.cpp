#include "DAVev/Markdown/MarkdownEditorView.h"

#include "DAVev/Core/L10n.h"
#include "DAVev/Core/LocalizationManager.h"
#include "DAVev/Markdown/MDEditingBridge.h"
#include "DAVev/Markdown/MDLineChannel.h"
#include "DAVev/Markdown/MDModeSwitch.h"
#include "DAVev/Markdown/MDPaneFade.h"
#include "DAVev/Markdown/MDPopover.h"
#include "DAVev/Markdown/MarkdownFindBar.h"
#include "DAVev/Markdown/MarkdownModel.h"
#include "DAVev/Markdown/MarkdownSettings.h"
#include "DAVev/Markdown/MarkdownSourceView.h"
#include "DAVev/Markdown/MarkdownTOCSidebar.h"
#include "DAVev/Markdown/MarkdownTextFile.h"
#include "DAVev/Markdown/MarkdownTextView.h"
#include "DAVev/Markdown/MarkdownToolbar.h"
#include "DAVev/Markdown/MarkdownTopBar.h"

#include <QLabel>
#include <QSplitter>
#include <QVBoxLayout>

#include <numeric>

namespace tavrix {

namespace {

// A full-width rule of white at `alpha`, one pixel high.
QWidget *hairline(QWidget *parent, int alpha)
{
    auto *rule = new QWidget(parent);
    rule->setFixedHeight(1);
    rule->setAutoFillBackground(true);
    QPalette ink = rule->palette();
    ink.setColor(QPalette::Window, QColor(255, 255, 255, alpha));
    rule->setPalette(ink);
    return rule;
}

} // namespace

MarkdownEditorView::MarkdownEditorView(Inputs inputs, QWidget *parent)
    : QWidget(parent), m_inputs(std::move(inputs)), m_column(new QVBoxLayout(this)), m_panes(new QSplitter(Qt::Horizontal, this)),
      m_source(new MarkdownSourceView(m_inputs.model, m_inputs.settings, m_inputs.bridge, m_inputs.s2p, m_inputs.p2s,
                                      m_inputs.scheduler)),
      m_status(new QLabel(this))
{
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(0);
    buildTopBar();
    m_column->addWidget(hairline(this, 15));
    buildToolbar();
    m_panes->setChildrenCollapsible(false);
    m_panes->setHandleWidth(1);
    m_source->setMinimumWidth(sourceMinimumWidth);
    m_source->textView().setPasteboard(&m_inputs.pasteboard);
    m_source->textView().setBound(MarkdownTextFile::bound, m_inputs.actions.onPasteRefused);
    m_panes->addWidget(m_source);
    m_column->addWidget(m_panes, 1);
    m_column->addWidget(hairline(this, 26));
    m_status->setObjectName(QStringLiteral("markdownStatus"));
    m_status->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_status->setContentsMargins(14, 4, 14, 4);
    m_status->setForegroundRole(QPalette::PlaceholderText);
    QFont small = m_status->font();
    small.setPixelSize(11);
    small.setStyleHint(QFont::Monospace, QFont::PreferMatch);
    m_status->setFont(small);
    // A long export note never widens the window.
    m_status->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    m_column->addWidget(m_status);

    MarkdownModel &model = m_inputs.model;
    MarkdownSettings &settings = m_inputs.settings;
    connect(&model, &MarkdownModel::docStatsChanged, this, &MarkdownEditorView::updateStatus);
    connect(&model, &MarkdownModel::renderTextChanged, this, &MarkdownEditorView::updatePreview);
    connect(&model, &MarkdownModel::currentFileChanged, this, &MarkdownEditorView::updatePreview);
    connect(&m_inputs.s2p, &MDLineChannel::lineChanged, this, &MarkdownEditorView::updatePreview);
    connect(&settings, &MarkdownSettings::previewThemeChanged, this, &MarkdownEditorView::updatePreview);
    connect(&settings, &MarkdownSettings::accentHexChanged, this, &MarkdownEditorView::updatePreview);
    connect(&settings, &MarkdownSettings::previewFontSizeChanged, this, &MarkdownEditorView::updatePreview);
    connect(&settings, &MarkdownSettings::lineSpacingChanged, this, &MarkdownEditorView::updatePreview);
    connect(&settings, &MarkdownSettings::previewSerifChanged, this, &MarkdownEditorView::updatePreview);
    connect(&settings, &MarkdownSettings::showTOCChanged, this, &MarkdownEditorView::toggleSidebar);
    connect(&LocalizationManager::shared(), &LocalizationManager::languageChanged, this, &MarkdownEditorView::rebuildChrome);
    syncSidebar();
    showPanes();
    updateStatus();
}

MarkdownEditorView::~MarkdownEditorView() = default;

void MarkdownEditorView::buildTopBar()
{
    m_topBar = new MarkdownTopBar(m_inputs.model, m_inputs.settings, m_inputs.scheduler, m_inputs.actions, m_mode, this);
    connect(m_topBar, &MarkdownTopBar::modeChosen, this, &MarkdownEditorView::setMode);
    m_column->insertWidget(0, m_topBar);
}

void MarkdownEditorView::buildToolbar()
{
    m_toolbarRow = new QWidget(this);
    m_toolbarRow->setAutoFillBackground(true);
    QPalette shade = m_toolbarRow->palette();
    shade.setColor(QPalette::Window, QColor(0, 0, 0, 36));
    m_toolbarRow->setPalette(shade);
    auto *rowColumn = new QVBoxLayout(m_toolbarRow);
    rowColumn->setContentsMargins(0, 0, 0, 0);
    rowColumn->setSpacing(0);
    m_toolbar = new MarkdownToolbar(m_inputs.bridge, m_inputs.s2p, m_inputs.scheduler, m_inputs.actions.onInsertImage, m_toolbarRow);
    m_toolbar->setFindBar(&m_source->findBar());
    rowColumn->addWidget(m_toolbar);
    rowColumn->addWidget(hairline(m_toolbarRow, 15));
    m_column->insertWidget(2, m_toolbarRow);
}

void MarkdownEditorView::rebuildChrome()
{
    delete m_topBar;
    buildTopBar();
    delete m_toolbarRow;
    buildToolbar();
    delete m_sidebar;
    syncSidebar();
    showPanes();
    updateStatus();
}

void MarkdownEditorView::setMode(MDDisplayMode mode)
{
    const bool sourceReturns = m_source->isHidden() && mode != MDDisplayMode::preview;
    const bool previewReturns = !m_preview && mode != MDDisplayMode::edit;
    m_mode = mode;
    m_topBar->modeSwitch().setMode(mode);
    showPanes();
    const PanelTween::Curve spring = PanelTween::Curve::springing(MDModeSwitch::spring);
    if (sourceReturns)
        MDPaneFade::of(*m_source, m_inputs.scheduler).run(spring);
    if (previewReturns && m_preview)
        MDPaneFade::of(*m_preview, m_inputs.scheduler).run(spring);
    // The hidden source took the keyboard with it: it gets it back when it returns.
    const QWidget *focused = window()->focusWidget();
    if (!focused || !focused->isVisible())
        focusSource();
}

void MarkdownEditorView::showPanes()
{
    m_toolbarRow->setVisible(m_mode != MDDisplayMode::preview);
    m_source->setVisible(m_mode != MDDisplayMode::preview);
    if (m_mode == MDDisplayMode::edit)
        delete m_preview;
    else
        ensurePreview();
}

void MarkdownEditorView::syncSidebar()
{
    if (!m_inputs.settings.showTOC()) {
        delete m_sidebar;
        return;
    }
    if (m_sidebar)
        return;
    m_sidebar = new MarkdownTOCSidebar(m_inputs.model, m_inputs.s2p, m_inputs.bridge);
    m_sidebar->setMinimumWidth(MarkdownTOCSidebar::narrowest);
    m_sidebar->setMaximumWidth(MarkdownTOCSidebar::widest);
    m_panes->insertWidget(0, m_sidebar);
    equalPanes();
}

void MarkdownEditorView::toggleSidebar()
{
    syncSidebar();
    if (m_sidebar)
        MDPaneFade::of(*m_sidebar, m_inputs.scheduler).run(PanelTween::Curve::easeInOut(tocDuration));
}

void MarkdownEditorView::ensurePreview()
{
    if (m_preview || !m_previewWanted)
        return;
    m_preview = new MarkdownPreviewView(m_inputs.scheduler, m_inputs.pasteboard, m_inputs.workspace, m_inputs.makeWebView,
                                        m_inputs.pageFolder);
    m_preview->setMinimumWidth(previewMinimumWidth);
    MDLineChannel &p2s = m_inputs.p2s;
    m_preview->setOnPreviewScroll([&p2s](double line) { p2s.emitLine(line); });
    MarkdownModel &model = m_inputs.model;
    MDEditingBridge &bridge = m_inputs.bridge;
    // The page numbers its boxes by the text it last rendered: only that text's lines are the source's.
    m_preview->setOnTask([&model, &bridge](int line, bool checked) {
        if (model.renderText() == model.text())
            bridge.setTask(line, checked);
    });
    m_preview->setOnOpenFailed(m_inputs.actions.onLinkFailed);
    m_panes->addWidget(m_preview);
    equalPanes();
    updatePreview();
}

// Source and preview share what the contents column leaves.
void MarkdownEditorView::equalPanes()
{
    for (int index = 0; index < m_panes->count(); ++index)
        m_panes->setStretchFactor(index, m_panes->widget(index) == m_sidebar ? 0 : 1);
    QList<int> sizes = m_panes->sizes();
    // Before its first layout the splitter takes the sizes as proportions.
    const int total = std::max(std::accumulate(sizes.begin(), sizes.end(), 0), nominalWidth);
    const int sidebar = m_sidebar ? MarkdownTOCSidebar::ideal : 0;
    const int rest = std::max(0, total - sidebar);
    const int panes = m_sidebar ? int(sizes.size()) - 1 : int(sizes.size());
    for (int index = 0; index < sizes.size(); ++index)
        sizes[index] = m_sidebar && index == 0 ? sidebar : rest / std::max(1, panes);
    m_panes->setSizes(sizes);
}

void MarkdownEditorView::releasePreview()
{
    m_previewWanted = false;
    delete m_preview;
}

void MarkdownEditorView::restorePreview()
{
    m_previewWanted = true;
    showPanes();
}

void MarkdownEditorView::focusSource()
{
    if (m_source->isVisible())
        m_source->textView().setFocus(Qt::ActiveWindowFocusReason);
}

void MarkdownEditorView::updatePreview()
{
    if (!m_preview)
        return;
    m_preview->update({
        .text = m_inputs.model.renderText(),
        .appearance = appearance(m_inputs.settings),
        .baseDir = m_inputs.model.previewBaseDir(),
        .scrollLine = m_inputs.s2p.line(),
    });
}

MarkdownPageScripts::Appearance MarkdownEditorView::appearance(const MarkdownSettings &settings)
{
    return {
        .theme = MarkdownSettings::rawValue(settings.previewTheme()),
        .accent = settings.accentHex(),
        .fontPx = settings.previewFontSize(),
        .lineHeight = settings.lineSpacing(),
        .fontFamily = settings.previewFontFamily(),
    };
}

QString MarkdownEditorView::statusText(const MDDocStats &stats)
{
    const auto count = [](qint64 value, const char *key) {
        return QString::asprintf("%lld", static_cast<long long>(value)) + u' ' + Lp(QString::fromLatin1(key), value);
    };
    QStringList parts{count(stats.chars, "md.stats.chars"), count(stats.words, "md.stats.words"),
                      count(stats.lines, "md.stats.lines")};
    if (stats.words >= 1)
        parts.append(QStringLiteral("≈") + count(stats.minutes, "md.stats.min"));
    return parts.join(QStringLiteral("    "));
}

void MarkdownEditorView::setExportStatus(const QString &text)
{
    m_exportStatus = text;
    updateStatus();
}

void MarkdownEditorView::updateStatus()
{
    const QString counts = statusText(m_inputs.model.docStats());
    m_status->setText(m_exportStatus.isEmpty() ? counts : m_exportStatus + QStringLiteral("    ") + counts);
}

} // namespace tavrix
