#pragma once

#include "DAVev/Screenshot/VideoEditor/EditorContentView.h"
#include "DAVev/Screenshot/VideoEditor/VideoEditorModel.h"

#include <QWidget>

#include <utility>
#include <vector>

class QLabel;
class QStackedLayout;

namespace tavrix {

// The editor window's content: a preparing face, a failed face, and the editor once the take
// is attached. Escape and Return act on the face shown.
class VideoEditorView final : public QWidget {
public:
    using Callbacks = EditorContentView::Callbacks;
    static constexpr QSize minimumContentSize{760, 560};

    VideoEditorView(VideoEditorModel &model, const VideoEditorServices &services, Callbacks callbacks, QWidget *parent = nullptr);

    // The editor, once the take is attached.
    EditorContentView *content() const { return m_content; }
    QAbstractButton *okButton() const { return m_ok; }
    QWidget *currentFace() const;
    // The save wrote nothing: editing goes on.
    void resumeEditing();

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    QWidget *makePreparingFace();
    QWidget *makeFailedFace();
    QWidget *makeFace(QWidget *top, const QString &textKey, QWidget *bottom = nullptr);
    void follow();
    void followLanguage();

    VideoEditorModel &m_model;
    const VideoEditorServices &m_services;
    Callbacks m_callbacks;
    // Set while the faces are made: the failed face's button, the faces' texts and their keys.
    QAbstractButton *m_ok = nullptr;
    std::vector<std::pair<QLabel *, QString>> m_faceTexts;
    QStackedLayout *m_faces;
    QWidget *m_preparing;
    QWidget *m_failed;
    EditorContentView *m_content = nullptr;
    QWidget *m_empty;
};

} // namespace tavrix
