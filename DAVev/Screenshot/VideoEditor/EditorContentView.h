#pragma once

#include "DAVev/Screenshot/VideoEditor/EditorMedia.h"
#include "DAVev/Screenshot/VideoEditor/ExportRange.h"
#include "DAVev/Screenshot/VideoEditor/VideoEditorServices.h"
#include "DAVev/Screenshot/VideoEditor/VideoEditorState.h"

#include <QWidget>

#include <functional>
#include <memory>

class QAbstractButton;
class QLabel;

namespace tavrix {

class AnnotationCanvas;
class AnnotationToolbar;
class PanelPlainButton;
class PanelPrimaryButton;
class PanelSpinner;
class PlayerView;
class SymbolBadge;
class TrimBar;

// The editor proper: the playing take with the trim bar, the time labels and Discard, AirDrop
// and Save. Owns the editing state; loads the take's media while shown.
class EditorContentView final : public QWidget {
public:
    struct Callbacks {
        std::function<void(ExportRange, std::vector<VideoAnnotation>)> onSave;
        std::function<void(ExportRange, std::vector<VideoAnnotation>)> onAirDrop;
        std::function<void()> onDiscard;
    };

    EditorContentView(platform::MoviePlayer &player, const QString &sourcePath, const VideoEditorServices &services,
                      Callbacks callbacks, QWidget *parent = nullptr);
    ~EditorContentView() override;

    const VideoEditorState &state() const { return m_state; }
    VideoEditorState &state() { return m_state; }
    // Redraws every part from the state after an outside change.
    void refresh();

    void togglePlay();
    void scrub(double fraction);
    void save();
    void airDrop();
    void handleEscape();
    // The save wrote nothing: the buttons come back.
    void resumeEditing();

    TrimBar *trimBar() const { return m_trimBar; }
    AnnotationCanvas *canvas() const { return m_canvas; }
    AnnotationToolbar *toolbar() const { return m_toolbar; }
    PlayerView *playerView() const { return m_playerView; }
    QWidget *videoArea() const { return m_videoArea; }
    QAbstractButton *saveButton() const;
    QAbstractButton *airDropButton() const;
    QAbstractButton *discardButton() const;
    QAbstractButton *playButton() const;
    QString keepText() const;

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *makeControls();
    QWidget *makePlaybackRow();
    QWidget *makeActionRow();
    void placeVideo();
    void followLanguage();
    void seekTo(double fraction);
    // After an edit: the preview follows a changed list, and every part is drawn again.
    void edited();

    VideoEditorState m_state;
    platform::MoviePlayer &m_player;
    const VideoEditorServices &m_services;
    Callbacks m_callbacks;
    EditorMedia m_media;
    QWidget *m_videoArea = nullptr;
    PlayerView *m_playerView = nullptr;
    AnnotationCanvas *m_canvas = nullptr;
    AnnotationToolbar *m_toolbar = nullptr;
    std::vector<VideoAnnotation> m_shownAnnotations;
    bool m_shownFirstFrame = false;
    TrimBar *m_trimBar = nullptr;
    PanelPlainButton *m_play = nullptr;
    SymbolBadge *m_playSymbol = nullptr;
    SymbolBadge *m_pauseSymbol = nullptr;
    QLabel *m_startTime = nullptr;
    QLabel *m_keep = nullptr;
    QLabel *m_endTime = nullptr;
    QLabel *m_discardTitle = nullptr;
    PanelPlainButton *m_discard = nullptr;
    PanelPlainButton *m_airDrop = nullptr;
    QLabel *m_airDropTitle = nullptr;
    QWidget *m_airDropLabel = nullptr;
    PanelSpinner *m_airDropSpinner = nullptr;
    PanelPrimaryButton *m_save = nullptr;
    PanelSpinner *m_saveSpinner = nullptr;
};

} // namespace tavrix
