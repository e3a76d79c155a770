#include "DAVev/Screenshot/VideoEditor/EditorContentView.h"

#include "DAVev/Core/L10n.h"
#include "DAVev/Core/LocalizationManager.h"
#include "DAVev/Panel/PanelInk.h"
#include "DAVev/Panel/PanelLabel.h"
#include "DAVev/Panel/PanelPlainButton.h"
#include "DAVev/Panel/PanelPrimaryButton.h"
#include "DAVev/Panel/PanelSpinner.h"
#include "DAVev/Panel/PanelText.h"
#include "DAVev/Panel/SymbolBadge.h"
#include "DAVev/Screenshot/VideoEditor/AnnotationCanvas.h"
#include "DAVev/Screenshot/VideoEditor/AnnotationToolbar.h"
#include "DAVev/Screenshot/VideoEditor/PlayerView.h"
#include "DAVev/Screenshot/VideoEditor/TrimBar.h"
#include "DAVev/Screenshot/VideoEditor/VideoEditing.h"

#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QVBoxLayout>

namespace tavrix {

namespace {

constexpr int contentSpacing = 12;
constexpr int contentMargin = 16;
constexpr double contentSpinnerSize = 14;
constexpr int contentButtonHeight = 30;
constexpr double contentPlayIcon = 18;

PanelPlainButton::Fill contentButtonFill()
{
    return {.colour = PanelInk::white(0.10), .radius = 7};
}

// The panel's buttons draw alike enabled or not: one that takes no clicks is dimmed, unless it
// shows its own progress.
void showUsable(QWidget *button, bool usable, bool busy)
{
    button->setEnabled(usable);
    auto *dim = qobject_cast<QGraphicsOpacityEffect *>(button->graphicsEffect());
    if (!dim) {
        dim = new QGraphicsOpacityEffect(button);
        dim->setOpacity(0.4);
        button->setGraphicsEffect(dim);
    }
    dim->setEnabled(!usable && !busy);
}

QWidget *contentRow(std::initializer_list<QWidget *> widgets, int spacing = 6)
{
    auto *row = new QWidget;
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(10, 0, 10, 0);
    layout->setSpacing(spacing);
    for (QWidget *widget : widgets)
        layout->addWidget(widget);
    return row;
}

} // namespace

EditorContentView::EditorContentView(platform::MoviePlayer &player, const QString &sourcePath, const VideoEditorServices &services,
                                     Callbacks callbacks, QWidget *parent)
    : QWidget(parent), m_state{.sourcePath = sourcePath}, m_player(player), m_services(services), m_callbacks(std::move(callbacks)),
      m_media(m_state, player, services.assets, services.grabber, services.scheduler)
{
    setObjectName(QStringLiteral("editorContent"));
    m_media.onChanged = [this] { refresh(); };
    m_videoArea = new QWidget(this);
    m_videoArea->setObjectName(QStringLiteral("videoArea"));
    m_videoArea->setAutoFillBackground(true);
    QPalette black = m_videoArea->palette();
    black.setColor(QPalette::Window, Qt::black);
    m_videoArea->setPalette(black);
    m_videoArea->installEventFilter(this);
    m_playerView = new PlayerView(player, m_videoArea);
    m_canvas = new AnnotationCanvas(m_state, m_videoArea);
    m_canvas->onChanged = [this] { edited(); };
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_videoArea, 1);
    layout->addWidget(makeControls());
    refresh();
    connect(&LocalizationManager::shared(), &LocalizationManager::languageChanged, this, &EditorContentView::followLanguage);
}

// An editor opened before a language change takes the new language as the panels do.
void EditorContentView::followLanguage()
{
    m_discardTitle->setText(L(QStringLiteral("video.discard")));
    m_airDropTitle->setText(L(QStringLiteral("airdrop.title")));
    m_canvas->followLanguage();
    refresh();
}

EditorContentView::~EditorContentView() = default;

QWidget *EditorContentView::makeControls()
{
    auto *controls = new QWidget;
    auto *column = new QVBoxLayout(controls);
    column->setContentsMargins(contentMargin, contentMargin, contentMargin, contentMargin);
    column->setSpacing(contentSpacing);
    const auto editing = [this](void (*rule)(VideoEditorState &)) {
        return [this, rule] {
            rule(m_state);
            edited();
        };
    };
    m_toolbar = new AnnotationToolbar(m_state, AnnotationToolbar::Actions{
                                                   .onTool =
                                                       [this](VideoTool tool) {
                                                           VideoEditing::setTool(m_state, tool);
                                                           edited();
                                                       },
                                                   .onDelete = editing(&VideoEditing::deleteSelected),
                                                   .onUndo = editing(&VideoEditing::undo),
                                                   .onClear = editing(&VideoEditing::clear),
                                               });
    // Leading, not centred: the tool buttons stay put while the colour, thickness and delete
    // groups come and go to their right.
    column->addWidget(m_toolbar, 0, Qt::AlignLeft);
    m_trimBar = new TrimBar(m_state, [this] { return VideoEditing::minGap(m_state.duration); });
    m_trimBar->onScrub = [this](double fraction) { scrub(fraction); };
    column->addWidget(m_trimBar);
    column->addWidget(makePlaybackRow());
    column->addWidget(makeActionRow());
    return controls;
}

QWidget *EditorContentView::makePlaybackRow()
{
    auto *face = new QWidget;
    auto *faceLayout = new QHBoxLayout(face);
    faceLayout->setContentsMargins(12, 4, 12, 4);
    m_playSymbol = SymbolBadge::plain(QStringLiteral("play.fill"), contentPlayIcon, PanelInk::primary());
    m_pauseSymbol = SymbolBadge::plain(QStringLiteral("pause.fill"), contentPlayIcon, PanelInk::primary());
    faceLayout->addWidget(m_playSymbol);
    faceLayout->addWidget(m_pauseSymbol);
    m_play = new PanelPlainButton(face, [this] { togglePlay(); }, contentButtonFill());
    m_play->setObjectName(QStringLiteral("play"));
    const QFont timeFont = PanelText::font(12, QFont::Normal);
    const QFont keepFont = PanelText::font(12, QFont::Medium);
    m_startTime = new PanelLabel({}, timeFont, PanelInk::secondary());
    m_keep = new PanelLabel({}, keepFont, PanelInk::primary());
    m_endTime = new PanelLabel({}, timeFont, PanelInk::secondary());
    auto *row = new QWidget;
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(contentSpacing);
    layout->addWidget(m_play);
    layout->addWidget(SymbolBadge::plain(QStringLiteral("scissors"), 12, PanelInk::secondary()));
    layout->addWidget(m_startTime);
    layout->addStretch(1);
    layout->addWidget(m_keep);
    layout->addStretch(1);
    layout->addWidget(m_endTime);
    return row;
}

QWidget *EditorContentView::makeActionRow()
{
    const QFont buttonFont = PanelText::font(13, QFont::Medium);
    m_discardTitle = new PanelLabel(L(QStringLiteral("video.discard")), buttonFont, PanelInk::danger());
    m_discard = new PanelPlainButton(contentRow({m_discardTitle}),
                                     [this] { m_callbacks.onDiscard(); }, contentButtonFill());
    m_discard->setObjectName(QStringLiteral("discard"));
    m_discard->setMinimumWidth(64);
    m_airDropSpinner = new PanelSpinner(contentSpinnerSize, PanelInk::primary(), m_services.scheduler);
    m_airDropTitle = new PanelLabel(L(QStringLiteral("airdrop.title")), buttonFont, PanelInk::primary());
    m_airDropLabel = contentRow({SymbolBadge::plain(QStringLiteral("shareplay"), 14, PanelInk::primary()), m_airDropTitle});
    m_airDropLabel->layout()->setContentsMargins(0, 0, 0, 0);
    m_airDrop = new PanelPlainButton(contentRow({m_airDropLabel, m_airDropSpinner}), [this] { airDrop(); }, contentButtonFill());
    m_airDrop->setObjectName(QStringLiteral("airDrop"));
    m_airDrop->setMinimumWidth(88);
    m_save = new PanelPrimaryButton(L(QStringLiteral("common.save")), std::nullopt, PanelInk::accent(), Qt::white, [this] { save(); },
                                    m_services.scheduler);
    m_save->setObjectName(QStringLiteral("save"));
    m_save->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    m_saveSpinner = new PanelSpinner(contentSpinnerSize, Qt::white, m_services.scheduler, m_save);
    for (QWidget *button : {static_cast<QWidget *>(m_discard), static_cast<QWidget *>(m_airDrop)})
        button->setFixedHeight(contentButtonHeight);
    auto *row = new QWidget;
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(contentSpacing);
    layout->addWidget(m_discard);
    layout->addStretch(1);
    layout->addWidget(m_airDrop);
    layout->addWidget(m_save);
    return row;
}

QAbstractButton *EditorContentView::saveButton() const
{
    return m_save;
}

QAbstractButton *EditorContentView::airDropButton() const
{
    return m_airDrop;
}

QAbstractButton *EditorContentView::discardButton() const
{
    return m_discard;
}

QAbstractButton *EditorContentView::playButton() const
{
    return m_play;
}

QString EditorContentView::keepText() const
{
    return m_keep->text();
}

void EditorContentView::refresh()
{
    const double duration = m_state.duration;
    m_startTime->setText(VideoEditing::timeString(m_state.startFrac * duration));
    m_endTime->setText(VideoEditing::timeString(m_state.endFrac * duration));
    m_keep->setText(L(QStringLiteral("video.keep"), VideoEditing::timeString((m_state.endFrac - m_state.startFrac) * duration)));
    m_playSymbol->setVisible(!m_state.isPlaying);
    m_pauseSymbol->setVisible(m_state.isPlaying);
    const bool exporting = m_state.exporting;
    const bool saving = exporting && !m_state.sharing;
    showUsable(m_discard, !exporting, false);
    showUsable(m_airDrop, !exporting, m_state.sharing);
    showUsable(m_save, !exporting, saving);
    m_airDropLabel->setVisible(!m_state.sharing);
    m_airDropSpinner->setVisible(m_state.sharing);
    // The spinner takes the title's place in a button of the same width.
    if (saving) {
        m_save->setText({});
    } else {
        m_save->setText(L(QStringLiteral("common.save")));
        m_save->setMinimumWidth(std::max(64, m_save->sizeHint().width()));
    }
    m_saveSpinner->move((m_save->width() - m_saveSpinner->width()) / 2, (m_save->height() - m_saveSpinner->height()) / 2);
    m_saveSpinner->setVisible(saving);
    m_trimBar->setEnabled(duration > 0);
    m_trimBar->update();
    m_toolbar->refresh();
    m_canvas->refresh();
    placeVideo();
}

void EditorContentView::edited()
{
    if (m_state.annotations != m_shownAnnotations) {
        m_shownAnnotations = m_state.annotations;
        m_media.refreshMosaicPreview();
    }
    refresh();
}

void EditorContentView::placeVideo()
{
    const QRect box = VideoEditing::videoBox(m_videoArea->size(), m_state.videoAspect).toAlignedRect();
    m_playerView->setGeometry(box);
    m_canvas->setGeometry(box);
}

bool EditorContentView::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_videoArea && event->type() == QEvent::Resize)
        placeVideo();
    return QWidget::eventFilter(watched, event);
}

void EditorContentView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    m_media.load();
    // A paused player shows nothing until asked for a frame: the take opens on its first.
    if (!std::exchange(m_shownFirstFrame, true))
        m_player.seek(0, 0, 0);
}

void EditorContentView::hideEvent(QHideEvent *event)
{
    m_media.teardown();
    QWidget::hideEvent(event);
}

void EditorContentView::seekTo(double fraction)
{
    m_player.seek(double(ExportRange::fromSeconds(fraction * m_state.duration, std::nullopt).start) / ExportRange::timescale, 0, 0);
}

void EditorContentView::togglePlay()
{
    if (m_state.isPlaying) {
        m_player.pause();
        m_state.isPlaying = false;
        m_media.refreshMosaicPreview();
    } else {
        if (m_state.playFrac >= m_state.endFrac - 0.001) {
            seekTo(m_state.startFrac);
            m_media.refreshMosaicPreview();
        }
        m_player.play();
        m_state.isPlaying = true;
    }
    refresh();
}

void EditorContentView::scrub(double fraction)
{
    seekTo(fraction);
    m_media.refreshMosaicPreview();
    refresh();
}

void EditorContentView::save()
{
    if (m_state.exporting)
        return;
    VideoEditing::endTextEditing(m_state);
    m_state.exporting = true;
    edited();
    m_callbacks.onSave(VideoEditing::currentRange(m_state), m_state.annotations);
}

void EditorContentView::airDrop()
{
    if (m_state.exporting)
        return;
    VideoEditing::endTextEditing(m_state);
    m_state.sharing = true;
    m_state.exporting = true;
    edited();
    m_callbacks.onAirDrop(VideoEditing::currentRange(m_state), m_state.annotations);
}

void EditorContentView::handleEscape()
{
    if (VideoEditing::escape(m_state))
        edited();
    else
        m_callbacks.onDiscard();
}

void EditorContentView::resumeEditing()
{
    m_state.exporting = false;
    m_state.sharing = false;
    refresh();
}

} // namespace tavrix
